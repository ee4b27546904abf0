#pragma once
// The splash: the "Main" storyboard's first screen, the root of a navigation controller. It shows
// the animated splash image, slides the app's name in and, four seconds after loading, decides
// once where the user goes: through an app-open ad when the configuration switches it on, then to
// the tab bar (policies accepted) or to the onboarding screen (first use). The four-second mark
// also sets splashFinished.
//
// When the configuration has not been requested by the mark, the splash waits: it routes once the
// configuration request has ended (a reply handled, or a request that failed) or the network is
// reported missing, at the mark or later (no reply to wait for). Whatever happens, it continues only once.
//
// Threads: main thread; ad callbacks arrive on the main thread; configurationLoaded() may be
// called from any thread.
#include <memory>

#include "platform/ads/full_screen_ad.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace lumora {

class SplashVC : public ui::ViewController, public ads::FullScreenContentDelegate {
 public:
  static constexpr const char* kStoryboardIdentifier = "SplashVC";
  static constexpr double kRouteDelay = 4.0;
  static constexpr double kAdFailureDelay = 0.6;

  std::string className() const override { return "SplashVC"; }

  // Outlets.
  std::weak_ptr<ui::ImageView> img_splash;
  std::weak_ptr<ui::Label> lbl_name;

  // The loaded app-open ad while it is shown.
  std::shared_ptr<ads::AppOpenAd> openads;

  void viewDidLoad() override;

  void routeAfterSplash();
  void loadAppOpenAd();
  void appOpenAdLoaded(std::shared_ptr<ads::AppOpenAd> ad, const core::OptionalError& error);
  void showAppOpenAd();
  void continueAfterSplash();
  void showTabBarRoot();
  void pushOnboarding();

  void adWillDismissFullScreenContent(ads::FullScreenPresentingAd& ad) override;
  void adDidFailToPresentFullScreenContent(ads::FullScreenPresentingAd& ad, const core::Error& error) override;

  // Any thread: a configuration request has ended (reply handled, or no reply can come). A splash
  // still waiting routes now.
  static void configurationLoaded();

  bool isWaitingForConfiguration() const { return waiting_; }
  bool hasContinued() const { return continued_; }

 private:
  std::weak_ptr<SplashVC> weakSelf();
  // The app-open or go-on decision, taken once.
  void decide();
  void continueAfter(double seconds);

  bool waiting_ = false;
  bool decided_ = false;
  bool continued_ = false;
};

}  // namespace lumora
