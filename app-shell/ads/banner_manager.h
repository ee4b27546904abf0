#pragma once
// The settings screen's banner: BannerManager is the banner view's callback object, and
// loadBannerAd() serves the screen's banner requests under the banner frequency counter
// (requests 1, N + 1, 2N + 1, … load, with N the banner entry's count). Main thread only; the SDK
// calls back on the main thread.
#include <memory>

#include "platform/ads/banner_view.h"
#include "platform/ui/view_controller.h"

namespace lumora {

class BannerManagerDelegate {
 public:
  virtual ~BannerManagerDelegate() = default;
  virtual void bannerAdDidLoad() = 0;
  virtual void bannerAdDidFail() = 0;
};

class BannerManager : public ads::BannerViewDelegate, public std::enable_shared_from_this<BannerManager> {
 public:
  // The banner this manager serves; set by loadBannerAd.
  std::shared_ptr<ads::BannerView> view;
  // Nothing in the app sets it.
  std::weak_ptr<BannerManagerDelegate> delegate;

  // Shows or hides the served banner, logs the outcome and tells the delegate.
  void setBannerHidden(bool hidden, const char* log);

  void bannerViewDidReceiveAd(ads::BannerView& bannerView) override;
  void bannerViewDidFailToReceiveAd(ads::BannerView& bannerView, const core::Error& error) override;
};

// One banner request of a screen: counted, and when due, the banner view is hidden and (while the
// banner entry is on and ads may be shown) asked for an anchored adaptive banner at its width.
void loadBannerAd(const std::shared_ptr<ads::BannerView>& banner, const std::shared_ptr<ui::ViewController>& rootViewController,
                  const std::shared_ptr<BannerManager>& manager);

}  // namespace lumora
