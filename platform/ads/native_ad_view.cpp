/*
 * Fits a MediaView's main image inside its rect, and ties a NativeAdView to its ad. Each
 * setNativeAd call counts one impression on the new ad. Only the first call installs the tap
 * recognizer, which counts a click on whichever ad the view holds when tapped.
 */
#include "platform/ads/native_ad_view.h"

#include <algorithm>

#include "platform/ui/gesture_recognizer.h"

namespace ads {

void MediaView::draw(const ui::Rect& rect) {
  if (!mediaContent_ || !mediaContent_->mainImage) return;
  const ui::Size picture = mediaContent_->mainImage->size();
  if (picture.width <= 0 || picture.height <= 0 || rect.size.width <= 0 || rect.size.height <= 0) return;
  // Aspect fit: a 400×200 image in a 100×100 rect gives scale min(0.25, 0.5) = 0.25, so it draws
  // 100×50, 25 points down.
  const double scale = std::min(rect.size.width / picture.width, rect.size.height / picture.height);
  const double w = picture.width * scale, h = picture.height * scale;
  mediaContent_->mainImage->draw({rect.origin.x + (rect.size.width - w) / 2, rect.origin.y + (rect.size.height - h) / 2, w, h});
}

void NativeAdView::setNativeAd(std::shared_ptr<NativeAd> ad) {
  nativeAd_ = std::move(ad);
  if (nativeAd_) ++nativeAd_->impressions_;
  if (tapInstalled_) return;
  tapInstalled_ = true;
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->cancelsTouchesInView = false;
  // The handler captures the view weakly so it does not keep the view alive; once the view is gone
  // a tap counts nothing.
  std::weak_ptr<ui::View> weak = shared();
  tap->addTarget({}, "adClicked", [weak](ui::GestureRecognizer&) {
    auto self = std::static_pointer_cast<NativeAdView>(weak.lock());
    if (self && self->nativeAd_) ++self->nativeAd_->clicks_;
  });
  addGestureRecognizer(tap);
}

}  // namespace ads
