#pragma once
// The shared service for full-screen ads outside the start-up path. After every configuration
// reply it loads one interstitial and one app-open ad (each skipped while one is held); every tab
// tap asks it whether the held interstitial is due by the interstitial entry's frequency; a
// dismissed interstitial is cleared and the next one loaded at once. The app-open ad it loads is
// held and shown by no screen. Main thread; the SDK calls back on the main thread.
#include <chrono>
#include <memory>
#include <vector>

#include "platform/ads/ad_loader.h"
#include "platform/ads/full_screen_ad.h"
#include "platform/ads/native_ad.h"

namespace lumora {

class AdsManagerDelegate {
 public:
  virtual ~AdsManagerDelegate() = default;
  virtual void adDidDismiss() = 0;
};

class AdsManager : public ads::FullScreenContentDelegate,
                   public ads::AdLoaderDelegate,
                   public std::enable_shared_from_this<AdsManager> {
 public:
  // Created on first use; a new run (test) starts without one.
  static std::shared_ptr<AdsManager> shared();
  ~AdsManager() override = default;

  // Told when a full-screen ad closes; no screen sets it.
  std::shared_ptr<AdsManagerDelegate> delegate;
  // Never set: the service makes no native-ad loader.
  std::shared_ptr<ads::AdLoader> adLoader;
  std::vector<std::shared_ptr<ads::NativeAd>> arrNativeAds;
  std::shared_ptr<ads::AppOpenAd> appOpenAd;
  // When appOpenAd arrived (the creation time until then).
  std::chrono::system_clock::time_point loadTime = std::chrono::system_clock::now();
  bool isMobileAdsStartCalled = false;

  // Loads an app-open ad unless one is held.
  virtual void loadOpenAd();
  // Loads an interstitial unless one is held.
  virtual void loadInterstitial();
  // Counts a tab tap and queues the presentation when the turn is due.
  virtual void showInterstitialIfNeeded();
  // Presents the held interstitial from the last screen presented above the key window's root.
  void presentInterstitial();
  void handleAdDismissed();

  void adWillDismissFullScreenContent(ads::FullScreenPresentingAd& ad) override;
  void adDidDismissFullScreenContent(ads::FullScreenPresentingAd& ad) override;
  void adDidFailToPresentFullScreenContent(ads::FullScreenPresentingAd& ad, const core::Error& error) override;
  void adLoaderDidReceiveNativeAd(ads::AdLoader& loader, const std::shared_ptr<ads::NativeAd>& nativeAd) override;
  void adLoaderDidFailToReceiveAd(ads::AdLoader& loader, const core::Error& error) override;

 protected:
  AdsManager() = default;
};

// The loaded interstitial waiting to be shown (module-wide, main thread).
std::shared_ptr<ads::InterstitialAd> currentInterstitialAd();
void setCurrentInterstitialAd(std::shared_ptr<ads::InterstitialAd> ad);

}  // namespace lumora
