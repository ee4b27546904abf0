#pragma once
// The view that shows a native ad: the app lays out the asset views and names them here; setting
// the ad registers it with this view, which counts an impression and takes the user's taps on the
// ad (the call-to-action button is left without interaction so taps reach this view). Asset
// views are non-owning references, as outlets are. Main thread only.
#include <memory>

#include "platform/ads/native_ad.h"
#include "platform/ui/view.h"

namespace ads {

// Shows an ad's media content (its main image on this platform).
class MediaView : public ui::View {
 public:
  using ui::View::View;
  std::string className() const override { return "MediaView"; }
  std::shared_ptr<MediaContent> mediaContent() const { return mediaContent_; }
  void setMediaContent(std::shared_ptr<MediaContent> content) {
    mediaContent_ = std::move(content);
    setNeedsDisplay();
  }
  // The main image, as large as fits the view's bounds with its own aspect, centred.
  void draw(const ui::Rect& rect) override;

 private:
  std::shared_ptr<MediaContent> mediaContent_;
};

class NativeAdView : public ui::View {
 public:
  using ui::View::View;
  std::string className() const override { return "NativeAdView"; }

  std::shared_ptr<NativeAd> nativeAd() const { return nativeAd_; }
  // Registers the ad with this view (an impression); nothing unregisters the previous one's taps.
  void setNativeAd(std::shared_ptr<NativeAd> ad);

  std::shared_ptr<ui::View> iconView() const { return iconView_.lock(); }
  void setIconView(const std::shared_ptr<ui::View>& v) { iconView_ = v; }
  std::shared_ptr<ui::View> headlineView() const { return headlineView_.lock(); }
  void setHeadlineView(const std::shared_ptr<ui::View>& v) { headlineView_ = v; }
  std::shared_ptr<MediaView> mediaView() const { return mediaView_.lock(); }
  void setMediaView(const std::shared_ptr<MediaView>& v) { mediaView_ = v; }
  std::shared_ptr<ui::View> bodyView() const { return bodyView_.lock(); }
  void setBodyView(const std::shared_ptr<ui::View>& v) { bodyView_ = v; }
  std::shared_ptr<ui::View> callToActionView() const { return callToActionView_.lock(); }
  void setCallToActionView(const std::shared_ptr<ui::View>& v) { callToActionView_ = v; }

 private:
  std::shared_ptr<NativeAd> nativeAd_;
  std::weak_ptr<ui::View> iconView_;
  std::weak_ptr<ui::View> headlineView_;
  std::weak_ptr<MediaView> mediaView_;
  std::weak_ptr<ui::View> bodyView_;
  std::weak_ptr<ui::View> callToActionView_;
  bool tapInstalled_ = false;
};

}  // namespace ads
