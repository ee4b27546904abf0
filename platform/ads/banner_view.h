#pragma once
// The banner view: given an ad unit ID, an ad size, the presenting screen and a delegate (both
// non-owning references), load(...) asks for a banner and tells the delegate on the main thread
// whether one arrived; a received banner is shown inside the view at the ad size. A banner view
// that has been released never calls back. Main thread only.
#include <memory>
#include <string>

#include "platform/ads/request.h"
#include "platform/core/error.h"
#include "platform/ui/view.h"

namespace ui {
class ViewController;
}

namespace ads {

class BannerView;

struct AdSize {
  ui::Size size;
  bool operator==(const AdSize&) const = default;
};

// The anchored adaptive banner size for the current orientation at `width` points: the full
// width and a height of width × 50 / 320, kept between 50 and 90 points and under 15 % of the
// screen's height. Zero (an invalid size) for a width that is not positive.
AdSize currentOrientationAnchoredAdaptiveBanner(double width);
bool isAdSizeValid(const AdSize& size);

class BannerViewDelegate {
 public:
  virtual ~BannerViewDelegate() = default;
  virtual void bannerViewDidReceiveAd(BannerView& bannerView) { (void)bannerView; }
  virtual void bannerViewDidFailToReceiveAd(BannerView& bannerView, const core::Error& error) {
    (void)bannerView;
    (void)error;
  }
};

class BannerView : public ui::View {
 public:
  using ui::View::View;
  std::string className() const override { return "BannerView"; }

  const std::string& adUnitID() const { return adUnitID_; }
  void setAdUnitID(std::string id) { adUnitID_ = std::move(id); }
  const AdSize& adSize() const { return adSize_; }
  void setAdSize(AdSize size) { adSize_ = size; }
  std::shared_ptr<ui::ViewController> rootViewController() const { return root_.lock(); }
  void setRootViewController(const std::shared_ptr<ui::ViewController>& root) { root_ = root; }
  std::shared_ptr<BannerViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<BannerViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // An invalid ad size fails the request without asking for an ad.
  void load(const Request& request);
  // The shown banner, or nothing before the first one arrived.
  std::shared_ptr<ui::View> adContentView() const { return content_; }

 private:
  std::string adUnitID_;
  AdSize adSize_;
  std::weak_ptr<ui::ViewController> root_;
  std::weak_ptr<BannerViewDelegate> delegate_;
  std::shared_ptr<ui::View> content_;
};

}  // namespace ads
