#pragma once
// The connectivity monitor's ad preload: two seconds after each handled configuration reply, an
// interstitial and then an app-open ad are loaded (each skipped while one is held).
namespace lumora {

// The launch code calls it from the connectivity monitor's configuration-loaded step.
// Any thread: queues loadAds() on the main queue 2.0 s from now.
void scheduleAdsLoad();
// Main thread: AdsManager's loadInterstitial(), then loadOpenAd().
void loadAds();

}  // namespace lumora
