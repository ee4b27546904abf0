/*
 * Decodes the configuration reply's "data" array and rejects replies too short to hold every entry
 * the client reads by index.
 */
#include "app-shell/config/response.h"

#include <string>

namespace lumora {

Response Response::fromJSON(foundation::JSONReader& reader) {
  Response response;
  response.data = reader.required<std::vector<Ads>>("data");
  return response;
}

foundation::DecodeResult<Response> Response::decode(const foundation::Data& body) {
  foundation::JSONDecoder decoder;
  auto result = decoder.decode<Response>(body);
  // For example, a reply with 16 entries decodes but becomes a dataCorrupted error at "data". That
  // keeps kDownloadToken (15) and the lower indexes in range.
  if (result && result.value->data.size() < kMinimumEntries) {
    const size_t count = result.value->data.size();
    result.value.reset();
    result.error = foundation::DecodingError{
        foundation::DecodingError::Kind::dataCorrupted,
        {"data"},
        "Expected at least " + std::to_string(kMinimumEntries) + " entries but found " + std::to_string(count) + "."};
  }
  return result;
}

}  // namespace lumora
