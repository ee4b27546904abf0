#pragma once
// A native ad: the assets the app lays out itself (headline, body, call to action, icon, media).
// A default-made ad is empty, as the platform's blank instance is. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image.h"

namespace ads {

class NativeAdView;

// The ad's picture or video content; its main image stands for the media on this platform.
struct MediaContent {
  double aspectRatio = 0;
  bool hasVideoContent = false;
  ui::ImagePtr mainImage;
};

struct NativeAdImage {
  ui::ImagePtr image;
};

// What a back end fills an ad with.
struct NativeAdAssets {
  std::optional<std::string> headline;
  std::optional<std::string> body;
  std::optional<std::string> callToAction;
  ui::ImagePtr icon;
  std::shared_ptr<MediaContent> mediaContent;
};

class NativeAd {
 public:
  NativeAd() = default;
  NativeAd(std::string adUnitID, NativeAdAssets assets);

  const std::string& adUnitID() const { return adUnitID_; }
  const std::optional<std::string>& headline() const { return assets_.headline; }
  const std::optional<std::string>& body() const { return assets_.body; }
  const std::optional<std::string>& callToAction() const { return assets_.callToAction; }
  // Nothing when the ad has no icon.
  std::shared_ptr<NativeAdImage> icon() const { return icon_; }
  // Always present on a served ad; empty content on a blank one.
  std::shared_ptr<MediaContent> mediaContent() const { return assets_.mediaContent; }

  // Bookkeeping of the view that shows the ad: impressions are counted when a view registers it,
  // clicks when the user taps that view.
  int impressionCount() const { return impressions_; }
  int clickCount() const { return clicks_; }

 private:
  friend class NativeAdView;
  std::string adUnitID_;
  NativeAdAssets assets_;
  std::shared_ptr<NativeAdImage> icon_;
  int impressions_ = 0;
  int clicks_ = 0;
};

}  // namespace ads
