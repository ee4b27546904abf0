/*
 * Reads and writes one search result field by field, with the same key for each field on both
 * sides.
 */
#include "online-video/api/video.h"

namespace lumora {

Video Video::fromJSON(foundation::JSONReader& reader) {
  Video video;
  video.channelId = reader.optional<std::string>("channelId");
  video.channelName = reader.optional<std::string>("channelName");
  video.publishedTimeText = reader.optional<std::string>("publishedTimeText");
  video.lengthText = reader.optional<std::string>("lengthText");
  video.thumbnails = reader.optional<std::vector<std::optional<Thumbnail>>>("thumbnails");
  video.title = reader.optional<std::string>("title");
  // This is the only required read: a missing or null id fails this Content, and with it the whole
  // list reply.
  video.videoId = reader.required<std::string>("videoId");
  video.viewCountText = reader.optional<std::string>("viewCountText");
  return video;
}

foundation::JSONValue Video::toJSON() const {
  foundation::JSONWriter writer;
  writer.put("channelId", channelId)
      .put("channelName", channelName)
      .put("publishedTimeText", publishedTimeText)
      .put("lengthText", lengthText)
      .put("thumbnails", thumbnails)
      .put("title", title)
      .put("videoId", videoId)
      .put("viewCountText", viewCountText);
  return writer.value();
}

}  // namespace lumora
