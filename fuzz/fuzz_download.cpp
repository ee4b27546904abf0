// Feeds arbitrary bytes to the link-download reply handling and the model decoder; a decoded
// model must survive being written back and read again.
#include <cstdint>
#include <cstdlib>

#include "online-video/api/download_api.h"
#include "online-video/api/download_model.h"
#include "platform/core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const bool quiet = [] {
    core::setDefaultSinkEnabled(false);
    return true;
  }();
  (void)quiet;

  foundation::Data data(bytes, bytes + size);
  lumora::DownloadAPI::handleResponse(data, std::nullopt, std::nullopt);

  auto decoded = lumora::DownloadModel::decode(data);
  if (decoded) {
    auto written = foundation::serializeJSONData(decoded.value->toJSON());
    if (written && !lumora::DownloadModel::decode(*written)) std::abort();
  } else if (!decoded.error) {
    std::abort();  // a failure always says why
  }
  return 0;
}
