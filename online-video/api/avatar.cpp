/*
 * Reads an avatar's optional thumbnails list and writes it back under the same key.
 */
#include "online-video/api/avatar.h"

namespace lumora {

Avatar Avatar::fromJSON(foundation::JSONReader& reader) {
  return Avatar{reader.optional<std::vector<Thumbnail>>("thumbnails")};
}

foundation::JSONValue Avatar::toJSON() const {
  foundation::JSONWriter writer;
  writer.put("thumbnails", thumbnails);
  return writer.value();
}

}  // namespace lumora
