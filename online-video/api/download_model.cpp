/*
 * Maps each DownloadModel field to the JSON key of the same spelling in both directions. Decoding
 * uses a default decoder, so keys get no case conversion, unlike the search replies.
 */
#include "online-video/api/download_model.h"

namespace lumora {

DownloadModel DownloadModel::fromJSON(foundation::JSONReader& reader) {
  DownloadModel model;
  model.error = reader.optional<bool>("error");
  model.status = reader.optional<int64_t>("status");
  model.url = reader.optional<std::string>("url");
  model.source = reader.optional<std::string>("source");
  model.title = reader.optional<std::string>("title");
  model.thumbnail = reader.optional<std::string>("thumbnail");
  model.duration = reader.optional<double>("duration");
  model.medias = reader.optional<std::vector<MediaItem>>("medias");
  return model;
}

// The chained puts use the same keys as fromJSON, so a written model can be decoded again.
foundation::JSONValue DownloadModel::toJSON() const {
  foundation::JSONWriter writer;
  writer.put("error", error)
      .put("status", status)
      .put("url", url)
      .put("source", source)
      .put("title", title)
      .put("thumbnail", thumbnail)
      .put("duration", duration)
      .put("medias", medias);
  return writer.value();
}

foundation::DecodeResult<DownloadModel> DownloadModel::decode(const foundation::Data& body) {
  return foundation::JSONDecoder().decode<DownloadModel>(body);
}

}  // namespace lumora
