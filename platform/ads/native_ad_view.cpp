#include "platform/ads/native_ad_view.h"

#include "platform/ui/gesture_recognizer.h"

namespace ads {

void NativeAdView::setNativeAd(std::shared_ptr<NativeAd> ad) {
  nativeAd_ = std::move(ad);
  if (nativeAd_) ++nativeAd_->impressions_;
  if (tapInstalled_) return;
  tapInstalled_ = true;
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->cancelsTouchesInView = false;
  std::weak_ptr<ui::View> weak = shared();
  tap->addTarget({}, "adClicked", [weak](ui::GestureRecognizer&) {
    auto self = std::static_pointer_cast<NativeAdView>(weak.lock());
    if (self && self->nativeAd_) ++self->nativeAd_->clicks_;
  });
  addGestureRecognizer(tap);
}

}  // namespace ads
