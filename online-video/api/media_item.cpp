/*
 * Reads and writes one media entry, with the same key for each field on both sides.
 */
#include "online-video/api/media_item.h"

namespace lumora {

MediaItem MediaItem::fromJSON(foundation::JSONReader& reader) {
  MediaItem item;
  // Camel-case keys such as formatId and mimeType are matched as written, because the enclosing
  // reply is decoded without key conversion.
  item.formatId = reader.optional<int64_t>("formatId");
  item.label = reader.optional<std::string>("label");
  item.type = reader.optional<std::string>("type");
  item.ext = reader.optional<std::string>("ext");
  item.quality = reader.optional<std::string>("quality");
  item.url = reader.optional<std::string>("url");
  item.mimeType = reader.optional<std::string>("mimeType");
  return item;
}

foundation::JSONValue MediaItem::toJSON() const {
  foundation::JSONWriter writer;
  writer.put("formatId", formatId)
      .put("label", label)
      .put("type", type)
      .put("ext", ext)
      .put("quality", quality)
      .put("url", url)
      .put("mimeType", mimeType);
  return writer.value();
}

}  // namespace lumora
