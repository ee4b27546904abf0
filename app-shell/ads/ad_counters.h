#pragma once
// The advertising frequency counters kept for the whole run, each shared by every screen that
// uses it. They are read and written on the main thread only; the test environment puts them
// back to their start values before every test.
#include <atomic>
#include <cstdint>

namespace lumora {

// Native-ad slot requests of all screens together; starts at 0.
extern std::atomic<int64_t> nativeAdCounter;
// The settings screen's banner requests; starts at 0.
extern std::atomic<int64_t> bannerAdCounter;
// Interstitial opportunities (tab taps while the entry is on and ads may be shown); starts at -1.
extern std::atomic<int64_t> interstitialAdCounter;
// Set to 1 at the first interstitial opportunity of the run.
extern std::atomic<uint64_t> hasShownFirstInterstitial;
// Set by the advertising service's native-ad-loader callbacks.
extern std::atomic<bool> isNativeAdLoaded;

// Whether a counter that restarts at 1 (native, banner) serves this request: at 0, when it
// equals the configured count, or when a newer configuration lowered the count below it (it
// would otherwise never match again in the run). A count of 0 or below serves only the first.
bool isFrequencyTurnDue(int64_t counter, int64_t count);

}  // namespace lumora
