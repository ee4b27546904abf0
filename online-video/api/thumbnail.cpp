/*
 * Reads and writes a picture's optional url under the key url; a missing url leaves it absent.
 */
#include "online-video/api/thumbnail.h"

namespace lumora {

Thumbnail Thumbnail::fromJSON(foundation::JSONReader& reader) {
  return Thumbnail{reader.optional<std::string>("url")};
}

foundation::JSONValue Thumbnail::toJSON() const {
  foundation::JSONWriter writer;
  writer.put("url", url);
  return writer.value();
}

}  // namespace lumora
