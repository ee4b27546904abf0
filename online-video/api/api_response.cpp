/*
 * Decodes a list reply into its contents and writes it back under the same key.
 */
#include "online-video/api/api_response.h"

namespace lumora {

APIResponse APIResponse::fromJSON(foundation::JSONReader& reader) {
  return APIResponse{reader.required<std::vector<Content>>("contents")};
}

foundation::JSONValue APIResponse::toJSON() const {
  foundation::JSONWriter writer;
  writer.put("contents", contents);
  return writer.value();
}

foundation::DecodeResult<APIResponse> APIResponse::decode(const foundation::Data& body) {
  foundation::JSONDecoder decoder;
  // Snake-case conversion lets a reply key such as channel_id match Video's channelId, and the
  // camel-case keys written by toJSON pass through unchanged.
  decoder.keyDecodingStrategy = foundation::KeyDecodingStrategy::convertFromSnakeCase;
  return decoder.decode<APIResponse>(body);
}

}  // namespace lumora
