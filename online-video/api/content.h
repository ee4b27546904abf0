#pragma once
#include "online-video/api/video.h"
#include "platform/foundation/json.h"

namespace lumora {

// One element of a list reply; its "video" is required.
struct Content {
  Video video;

  bool operator==(const Content&) const = default;

  static Content fromJSON(foundation::JSONReader& reader);
  foundation::JSONValue toJSON() const;
};

}  // namespace lumora
