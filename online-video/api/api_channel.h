#pragma once
#include "online-video/api/avatar.h"
#include "platform/foundation/data.h"
#include "platform/foundation/json.h"

namespace lumora {

// The reply of the channel request; only its avatar is read, and it is required.
struct APIChannel {
  Avatar avatar;

  bool operator==(const APIChannel&) const = default;

  static APIChannel fromJSON(foundation::JSONReader& reader);
  foundation::JSONValue toJSON() const;

  // Decodes a reply body with the snake-case key conversion.
  static foundation::DecodeResult<APIChannel> decode(const foundation::Data& body);
};

}  // namespace lumora
