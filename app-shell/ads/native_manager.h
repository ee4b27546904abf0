#pragma once
// One native-ad loader per native-ad slot of a screen. It asks the SDK for one native ad at a
// time, keeps the last ad it received and owns the slot's card, made from its nib with the
// manager. A received ad goes to the completion of the latest request; a failure is only logged.
// Made with std::make_shared (it hands the loader a non-owning reference to itself). Main thread;
// the SDK calls back on the main thread.
#include <functional>
#include <memory>

#include "app-shell/ads/google_native_ads_custome_view4.h"
#include "platform/ads/ad_loader.h"
#include "platform/ads/native_ad.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace lumora {

// Screens with native-ad slots answer this; `tag` is the slot's index (0 with one slot).
class NativeManagerDelegate {
 public:
  virtual ~NativeManagerDelegate() = default;
  virtual void nativeAdDidLoad(int tag) = 0;
  virtual void nativeAdDidFail(int tag) = 0;
};

class NativeManager : public ads::AdLoaderDelegate, public std::enable_shared_from_this<NativeManager> {
 public:
  using SuccessCompletion = std::function<void(std::shared_ptr<ads::NativeAd>)>;

  NativeManager();
  ~NativeManager() override = default;

  SuccessCompletion success_completion;
  std::function<void()> failed_completion;
  std::shared_ptr<ads::AdLoader> adLoader;
  std::weak_ptr<NativeManagerDelegate> delegate;
  int tag = 0;
  std::shared_ptr<ads::NativeAd> NATIVE_ADS;
  std::shared_ptr<GoogleNativeAdsCustomeView4> nativeView;

  // Starts one request for `nativeAds.link`; the completion replaces any earlier one.
  virtual void loadNativeAd(const std::shared_ptr<ui::ViewController>& rootViewController, SuccessCompletion completion);
  // Keeps the ad, shows the container, pins the card into it, fills the card and tells the screen.
  void display(const std::shared_ptr<ads::NativeAd>& ad, const std::shared_ptr<ui::View>& container,
               const std::shared_ptr<NativeManagerDelegate>& screen, int tag);
  void handleAdLoaded(const std::shared_ptr<ads::NativeAd>& ad);
  void handleAdFailed(const core::Error& error);

  void adLoaderDidReceiveNativeAd(ads::AdLoader& loader, const std::shared_ptr<ads::NativeAd>& nativeAd) override;
  void adLoaderDidFailToReceiveAd(ads::AdLoader& loader, const core::Error& error) override;
};

// Pins `view` to all four edges of `container` and lays the container out at once. Pinning a view
// again replaces its earlier edge constraints instead of adding to them.
void embedView(const std::shared_ptr<ui::View>& view, const std::shared_ptr<ui::View>& container);

}  // namespace lumora
