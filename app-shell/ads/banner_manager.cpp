/*
 * BannerManager reveals or hides its banner and tells its weak delegate. loadBannerAd counts each
 * banner request and, on a due turn, configures the banner and loads it with the manager as its
 * weak delegate.
 */
#include "app-shell/ads/banner_manager.h"

#include "app-shell/ads/ad_counters.h"
#include "app-shell/config/app_flags.h"
#include "app-shell/config/config_entries.h"
#include "platform/core/log.h"

namespace lumora {

void BannerManager::setBannerHidden(bool hidden, const char* log) {
  if (view) view->setHidden(hidden);
  core::systemLog(log);
  if (auto screen = delegate.lock()) {
    if (hidden) {
      screen->bannerAdDidFail();
    } else {
      screen->bannerAdDidLoad();
    }
  }
}

// The banner hidden by a due request becomes visible only when an ad arrives.
void BannerManager::bannerViewDidReceiveAd(ads::BannerView&) { setBannerHidden(false, "Message: 🟢 Show Banner View"); }

void BannerManager::bannerViewDidFailToReceiveAd(ads::BannerView&, const core::Error&) {
  setBannerHidden(true, "Error: 🔴 Hide Banner View");
}

void loadBannerAd(const std::shared_ptr<ads::BannerView>& banner, const std::shared_ptr<ui::ViewController>& rootViewController,
                  const std::shared_ptr<BannerManager>& manager) {
  int64_t counter = bannerAdCounter.load();
  core::print("Banner Count:: " + std::to_string(counter));
  Ads entry = bannerAds();
  // With count 3, successive requests see counters 0, 1, 2, 3, 1, 2, 3, so requests 1, 4 and 7
  // load. A request that is not due leaves the banner's visibility as it was.
  if (!isFrequencyTurnDue(counter, entry.count)) {
    bannerAdCounter = counter + 1;
    return;
  }
  if (banner) banner->setHidden(true);
  core::print("Banner get load...");
  // The counter restarts at 1 rather than 0, because 0 marks only the first request of the run.
  bannerAdCounter = 1;
  // The turn is spent even when the entry is off or ads are disabled, and the banner then stays
  // hidden.
  if (entry.status != 1 || !isShowAds.load()) return;
  if (!banner || !manager) return;

  // The adaptive size uses the banner's frame width at the time of the call.
  double width = banner->frame().size.width;
  manager->view = banner;
  banner->setAdSize(ads::currentOrientationAnchoredAdaptiveBanner(width));
  banner->setAdUnitID(entry.link.value_or(""));
  banner->setRootViewController(rootViewController);
  banner->setDelegate(std::weak_ptr<ads::BannerViewDelegate>(manager));
  banner->load(ads::Request{});
}

}  // namespace lumora
