/*
 * Builds one configuration entry from a JSON reader and renders it as the text the log lines show;
 * a missing required key fails the decode.
 */
#include "app-shell/config/ads.h"

namespace lumora {

Ads Ads::fromJSON(foundation::JSONReader& reader) {
  Ads ads;
  ads.status = reader.required<int64_t>("status");
  ads.count = reader.required<int64_t>("count");
  ads.link = reader.optional<std::string>("link");
  return ads;
}

std::string Ads::description() const {
  std::string text = "Ads(status: " + std::to_string(status) + ", count: " + std::to_string(count) + ", link: ";
  text += link ? "Optional(\"" + *link + "\")" : std::string("nil");
  return text + ")";
}

}  // namespace lumora
