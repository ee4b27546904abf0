/*
 * Decodes the channel reply, whose one required key is avatar, and writes it back under the same
 * key.
 */
#include "online-video/api/api_channel.h"

namespace lumora {

APIChannel APIChannel::fromJSON(foundation::JSONReader& reader) { return APIChannel{reader.required<Avatar>("avatar")}; }

foundation::JSONValue APIChannel::toJSON() const {
  foundation::JSONWriter writer;
  writer.put("avatar", avatar);
  return writer.value();
}

foundation::DecodeResult<APIChannel> APIChannel::decode(const foundation::Data& body) {
  foundation::JSONDecoder decoder;
  // Keys are converted from snake case before matching; avatar, thumbnails and url have no
  // underscore, so they match as they are.
  decoder.keyDecodingStrategy = foundation::KeyDecodingStrategy::convertFromSnakeCase;
  return decoder.decode<APIChannel>(body);
}

}  // namespace lumora
