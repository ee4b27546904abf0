/*
 * Wraps one list element's required video, read and written under the key video.
 */
#include "online-video/api/content.h"

namespace lumora {

Content Content::fromJSON(foundation::JSONReader& reader) { return Content{reader.required<Video>("video")}; }

foundation::JSONValue Content::toJSON() const {
  foundation::JSONWriter writer;
  writer.put("video", video);
  return writer.value();
}

}  // namespace lumora
