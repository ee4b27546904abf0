#pragma once
#include <optional>
#include <vector>

#include "online-video/api/thumbnail.h"
#include "platform/foundation/json.h"

namespace lumora {

// A channel's avatar pictures. Unlike a video's, a null picture fails the reply.
struct Avatar {
  std::optional<std::vector<Thumbnail>> thumbnails;

  bool operator==(const Avatar&) const = default;

  static Avatar fromJSON(foundation::JSONReader& reader);
  foundation::JSONValue toJSON() const;
};

}  // namespace lumora
