#pragma once
#include <optional>
#include <string>

#include "platform/foundation/json.h"

namespace lumora {

// One picture of a video or a channel avatar.
struct Thumbnail {
  std::optional<std::string> url;

  bool operator==(const Thumbnail&) const = default;

  static Thumbnail fromJSON(foundation::JSONReader& reader);
  foundation::JSONValue toJSON() const;
};

}  // namespace lumora
