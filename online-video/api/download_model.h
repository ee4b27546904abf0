#pragma once
// The link-download service's reply. Every field is optional (missing or null = absent); keys match
// exactly, unlisted keys are ignored, and a listed key of another JSON type fails the whole reply.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "online-video/api/media_item.h"
#include "platform/foundation/data.h"
#include "platform/foundation/json.h"

namespace lumora {

struct DownloadModel {
  std::optional<bool> error;
  std::optional<int64_t> status;
  std::optional<std::string> url;
  std::optional<std::string> source;
  std::optional<std::string> title;
  std::optional<std::string> thumbnail;
  std::optional<double> duration;
  std::optional<std::vector<MediaItem>> medias;

  bool operator==(const DownloadModel&) const = default;

  static DownloadModel fromJSON(foundation::JSONReader& reader);
  foundation::JSONValue toJSON() const;

  // Plain decoding of a reply body.
  static foundation::DecodeResult<DownloadModel> decode(const foundation::Data& body);
};

}  // namespace lumora
