#pragma once
#include <vector>

#include "online-video/api/content.h"
#include "platform/foundation/data.h"
#include "platform/foundation/json.h"

namespace lumora {

// The reply of the trending, search and related requests. One element that fails fails the whole.
struct APIResponse {
  std::vector<Content> contents;

  bool operator==(const APIResponse&) const = default;

  static APIResponse fromJSON(foundation::JSONReader& reader);
  foundation::JSONValue toJSON() const;

  // Decodes a reply body with the snake-case key conversion.
  static foundation::DecodeResult<APIResponse> decode(const foundation::Data& body);
};

}  // namespace lumora
