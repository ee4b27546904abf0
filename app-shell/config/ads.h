#pragma once
// One entry of the remote configuration: status switches an ad kind or a feature on, count is its
// frequency and link its ad unit identifier or value.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/json.h"

namespace lumora {

struct Ads {
  int64_t status = 1;
  int64_t count = 0;
  std::optional<std::string> link;

  bool operator==(const Ads&) const = default;

  // status and count are required whole numbers; link may be missing or null. Keys match exactly.
  static Ads fromJSON(foundation::JSONReader& reader);

  // How the log lines show an entry: Ads(status: 1, count: 0, link: Optional("id")), or link: nil.
  std::string description() const;
};

}  // namespace lumora
