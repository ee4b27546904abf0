#pragma once
// The app-open ad screen, presented full-screen over the top-most screen on each activation
// after the splash. It runs a sliding loading bar, loads one app-open ad and shows it, and closes
// itself when the ad starts to close or anything fails (after 0.6 s); when ads may not be shown it
// closes at once. Comes from the "Main" storyboard as "OpenAdVC". Main thread only.
//
// Each screen closes exactly itself. Quick activations stack screens, and a dismissal on a screen
// that presents another would take the one above instead; so a screen that presents something
// when it closes waits until that is gone (it is uncovered), then leaves.
#include <memory>
#include <optional>

#include "platform/ads/full_screen_ad.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace lumora {

class OpenAdVC : public ui::ViewController, public ads::FullScreenContentDelegate {
 public:
  static constexpr const char* kStoryboardIdentifier = "OpenAdVC";
  // The wait before closing after a failure.
  static constexpr double kFailureCloseDelay = 0.6;

  std::string className() const override { return "OpenAdVC"; }

  // Outlets (the scene connects all three).
  std::weak_ptr<ui::View> view_track;
  std::weak_ptr<ui::View> view_progress;
  std::weak_ptr<ui::Label> lbl_loading;

  std::shared_ptr<ads::AppOpenAd> openads;
  bool isAnimating = false;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  void startLoadingAnimation();
  void loadAppOpenAd();
  void appOpenAdLoaded(std::shared_ptr<ads::AppOpenAd> ad, const core::OptionalError& error);
  void showAppOpenAd();
  void dismissSelf();

  void adWillDismissFullScreenContent(ads::FullScreenPresentingAd& ad) override;
  void adDidFailToPresentFullScreenContent(ads::FullScreenPresentingAd& ad, const core::Error& error) override;

 private:
  std::weak_ptr<OpenAdVC> weakSelf();
  // Closes the screen after the failure delay.
  void closeLater(bool animated);
  // Dismisses this screen alone: at once, or when what it presents has gone.
  void closeSelf(bool animated);

  // Set while a close waits for the screen above to go: whether it is animated.
  std::optional<bool> closeWhenUncovered_;
};

}  // namespace lumora
