/*
 * Holds the run-wide ad frequency counters, puts them back to their start values through a module
 * reset hook, and decides whether a counter's turn is due.
 */
#include "app-shell/ads/ad_counters.h"

#include "platform/core/module_state.h"

namespace lumora {

std::atomic<int64_t> nativeAdCounter{0};
std::atomic<int64_t> bannerAdCounter{0};
std::atomic<int64_t> interstitialAdCounter{-1};
std::atomic<uint64_t> hasShownFirstInterstitial{0};
std::atomic<bool> isNativeAdLoaded{false};

namespace {

// Each test starts like a new run.
[[maybe_unused]] const bool adCountersResetRegistered = core::registerResetHook([] {
  nativeAdCounter = 0;
  bannerAdCounter = 0;
  interstitialAdCounter = -1;
  hasShownFirstInterstitial = 0;
  isNativeAdLoaded = false;
});

}  // namespace

bool isFrequencyTurnDue(int64_t counter, int64_t count) {
  // With count 3, counters 0, 3 and 5 are due, while 1 and 2 are not.
  return counter == 0 || counter == count || (count >= 1 && counter > count);
}

}  // namespace lumora
