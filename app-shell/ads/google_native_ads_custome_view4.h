#pragma once
// The native-ad card: a view from the nib "GoogleNativeAdsCustomeView4" holding the SDK's
// native-ad view with its asset views. setupAd() fills it from `nativeAd` and styles it.
// Main thread only.
#include <memory>

#include "platform/ads/native_ad.h"
#include "platform/ads/native_ad_view.h"
#include "platform/ui/view.h"

namespace lumora {

class GoogleNativeAdsCustomeView4 : public ui::View {
 public:
  static constexpr const char* kNibName = "GoogleNativeAdsCustomeView4";

  using ui::View::View;
  std::string className() const override { return kNibName; }

  // A new card from its nib; nothing when the nib is missing or holds another view first.
  static std::shared_ptr<GoogleNativeAdsCustomeView4> loadFromNib();

  // Outlet: the native-ad view that registers the ad and holds the asset views.
  std::weak_ptr<ads::NativeAdView> adUIView;
  // The ad to show; a blank ad until one is assigned.
  std::shared_ptr<ads::NativeAd> nativeAd = std::make_shared<ads::NativeAd>();

  virtual void setupAd();
};

}  // namespace lumora
