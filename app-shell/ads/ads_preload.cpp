/*
 * Queues a preload two seconds ahead, which asks the shared ad service for an interstitial and
 * then an app-open ad.
 */
#include "app-shell/ads/ads_preload.h"

#include "app-shell/ads/ads_manager.h"
#include "platform/core/dispatch.h"

namespace lumora {

void scheduleAdsLoad() { core::DispatchQueue::main()->asyncAfter(core::seconds(2.0), [] { loadAds(); }); }

void loadAds() {
  auto manager = AdsManager::shared();
  manager->loadInterstitial();
  manager->loadOpenAd();
}

}  // namespace lumora
