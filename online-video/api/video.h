#pragma once
#include <optional>
#include <string>
#include <vector>

#include "online-video/api/thumbnail.h"
#include "platform/foundation/json.h"

namespace lumora {

// One result of the video-search service. Only videoId is required; a null element of
// thumbnails is kept as an absent entry.
struct Video {
  std::optional<std::string> channelId;
  std::optional<std::string> channelName;
  std::optional<std::string> publishedTimeText;
  std::optional<std::string> lengthText;
  std::optional<std::vector<std::optional<Thumbnail>>> thumbnails;
  std::optional<std::string> title;
  std::string videoId;
  std::optional<std::string> viewCountText;

  bool operator==(const Video&) const = default;

  static Video fromJSON(foundation::JSONReader& reader);
  foundation::JSONValue toJSON() const;
};

}  // namespace lumora
