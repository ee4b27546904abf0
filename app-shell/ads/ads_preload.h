#pragma once
// The connectivity monitor's ad preload: two seconds after each handled configuration reply, an
// interstitial and then an app-open ad are loaded (each skipped while one is held).
namespace lumora {

// Installs the preload alone as the connectivity monitor's configuration-loaded step, replacing
// any other; the launch code, which has more steps there, calls scheduleAdsLoad() itself.
void installAdsPreload();
// Any thread: queues loadAds() on the main queue 2.0 s from now.
void scheduleAdsLoad();
// Main thread: AdsManager's loadInterstitial(), then loadOpenAd().
void loadAds();

}  // namespace lumora
