// Feeds arbitrary bytes to the configuration reply handling: decoding, storing and the version
// comparison must never crash, and a stored reply must be the reply's own entries.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app-shell/config/api_manager.h"
#include "app-shell/config/config_entries.h"
#include "app-shell/config/response.h"
#include "platform/core/log.h"
#include "platform/core/module_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const bool quiet = [] {
    core::setDefaultSinkEnabled(false);
    return true;
  }();
  (void)quiet;
  core::runResetHooks();

  foundation::Data data(bytes, bytes + size);
  bool completed = false;
  lumora::ApiManager::shared().handleAdsConfigResponse(data, std::nullopt, std::nullopt, [&] { completed = true; });
  if (!completed) std::abort();  // a reply with data always completes

  auto decoded = lumora::Response::decode(data);
  const auto entries = lumora::configEntries();
  if (decoded) {
    if (entries.downloadTokenConfig != decoded.value->data[lumora::Response::kDownloadToken]) std::abort();
  } else if (entries != lumora::ConfigEntries()) {
    std::abort();  // nothing of a failed reply is stored
  }
  (void)lumora::versionNumber(std::string(reinterpret_cast<const char*>(bytes), size));
  return 0;
}
