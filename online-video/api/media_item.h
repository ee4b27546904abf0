#pragma once
// One downloadable file of a link-download reply. Every field is optional; keys match exactly.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/json.h"

namespace lumora {

struct MediaItem {
  std::optional<int64_t> formatId;
  std::optional<std::string> label;
  std::optional<std::string> type;
  std::optional<std::string> ext;
  std::optional<std::string> quality;
  std::optional<std::string> url;
  std::optional<std::string> mimeType;

  bool operator==(const MediaItem&) const = default;

  static MediaItem fromJSON(foundation::JSONReader& reader);
  // Same keys; absent fields are left out.
  foundation::JSONValue toJSON() const;
};

}  // namespace lumora
