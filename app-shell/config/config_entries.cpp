/*
 * Defines the shell's flags and the one guarded copy of the configuration entries, with a reset
 * hook that restores start values before each test.
 */
#include "app-shell/config/config_entries.h"

#include "app-shell/config/app_flags.h"
#include "platform/core/module_state.h"

namespace lumora {

std::atomic<bool> isApiCalled{false};
std::atomic<bool> isShowAds{false};
std::atomic<bool> isShowPopup{false};
std::atomic<bool> splashFinished{false};
std::atomic<bool> isLogin{false};

namespace {

core::Guarded<ConfigEntries>& store() {
  // Never destroyed, so reads from callbacks that arrive late in the run still find the store.
  static auto* entries = new core::Guarded<ConfigEntries>();
  return *entries;
}

// Each test starts like a new run: start entries, every flag false.
[[maybe_unused]] const bool configEntriesResetRegistered = core::registerResetHook([] {
  // Registered while this file's globals are initialised, so the hook is in place before any test
  // runs.
  store().set(ConfigEntries());
  isApiCalled = false;
  isShowAds = false;
  isShowPopup = false;
  splashFinished = false;
  isLogin = false;
});

}  // namespace

ConfigEntries configEntries() { return store().get(); }
void storeConfigEntries(const ConfigEntries& entries) { store().set(entries); }

// Each accessor takes its own copy, so two calls can straddle a new reply. Read configEntries()
// once when several entries must agree.
Ads openAds() { return configEntries().openAds; }
Ads interstitialAds() { return configEntries().interstitialAds; }
Ads bannerAds() { return configEntries().bannerAds; }
Ads nativeAds() { return configEntries().nativeAds; }
Ads objisDownload() { return configEntries().objisDownload; }
Ads downloadIndexConfig() { return configEntries().downloadIndexConfig; }
Ads appVersionConfig() { return configEntries().appVersionConfig; }
Ads downloadTokenConfig() { return configEntries().downloadTokenConfig; }

}  // namespace lumora
