/*
 * Runs the app-open screen. On load it starts the loading bar and requests an ad, or closes at
 * once when ads are off. The load callback keeps the ad, makes this screen its full-screen
 * delegate and presents it from this screen. A load or present failure closes the screen after
 * kFailureCloseDelay. Every close goes through closeSelf, which dismisses only while this screen
 * is presented and uncovered; otherwise it saves the close for viewDidAppear. Callbacks and queued
 * blocks hold weak references, so a screen that is gone ignores them.
 */
#include "app-shell/ads/open_ad_vc.h"

#include "app-shell/config/app_flags.h"
#include "app-shell/config/config_entries.h"
#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/ui/animation.h"
#include "platform/ui/font.h"
#include "platform/ui/layer.h"

namespace lumora {

std::weak_ptr<OpenAdVC> OpenAdVC::weakSelf() { return std::dynamic_pointer_cast<OpenAdVC>(shared()); }

void OpenAdVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  if (auto label = lbl_loading.lock())
    label->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 17));
  startLoadingAnimation();
  loadAppOpenAd();
}

void OpenAdVC::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  if (closeWhenUncovered_) {
    // A close that was deferred while the screen was covered runs when the screen appears again,
    // using the animation choice saved at that time.
    const bool animatedClose = *closeWhenUncovered_;
    closeWhenUncovered_.reset();
    closeSelf(animatedClose);
    return;
  }
  // Otherwise every appearance restarts the bar.
  startLoadingAnimation();
}

void OpenAdVC::startLoadingAnimation() {
  isAnimating = true;
  auto track = view_track.lock();
  auto progress = view_progress.lock();
  if (!track || !progress) return;
  double t = track->bounds().size.width;
  double p = progress->bounds().size.width;
  // View animations add up: a second repeating slide beside the first would cross twice as far.
  progress->layer()->removeAllAnimations();
  // With a track of 300 and a bar of 60, the bar is shifted by -120 and then slides to a shift of
  // 300 every 2 s, repeating.
  progress->setTransform(ui::AffineTransform::translation(p * 0.5 - t * 0.5, 0));
  std::weak_ptr<ui::View> weakBar = progress;
  ui::View::animate(2.0, 0, ui::AnimationOption::kRepeat | ui::AnimationOption::kCurveLinear, [weakBar, t] {
    if (auto bar = weakBar.lock()) bar->setTransform(ui::AffineTransform::translation(t, 0));
  });
}

void OpenAdVC::loadAppOpenAd() {
  auto weak = weakSelf();
  if (!isShowAds.load()) {
    // The close is queued, so it runs after viewDidLoad has returned; with ads off, no ad is
    // requested.
    core::DispatchQueue::main()->async([weak] {
      if (auto self = weak.lock()) self->dismissSelf();
    });
    return;
  }
  std::string link = openAds().link.value_or("");
  core::print("Open Ads ID:  " + link);
  ads::AppOpenAd::load(link, ads::Request{}, [weak](std::shared_ptr<ads::AppOpenAd> ad, core::OptionalError error) {
    if (auto self = weak.lock()) self->appOpenAdLoaded(std::move(ad), error);
  });
}

void OpenAdVC::appOpenAdLoaded(std::shared_ptr<ads::AppOpenAd> ad, const core::OptionalError& error) {
  if (error) {
    core::print("Failed to load app open ad with error: " + error->localizedDescription);
    closeLater(false);
    return;
  }
  openads = std::move(ad);
  // The delegate is set before presenting, so dismissal and present failures reach this screen.
  if (openads) openads->setFullScreenContentDelegate(std::weak_ptr<ads::FullScreenContentDelegate>(weakSelf().lock()));
  showAppOpenAd();
}

void OpenAdVC::showAppOpenAd() {
  if (!openads) {
    closeLater(false);
    return;
  }
  // The ad is presented from this screen, so it covers the screen while it shows.
  openads->present(shared());
}

void OpenAdVC::dismissSelf() { closeSelf(false); }

void OpenAdVC::adWillDismissFullScreenContent(ads::FullScreenPresentingAd&) {
  auto weak = weakSelf();
  // The close is queued to run after the callback. If the ad is still presented above this screen
  // by then, closeSelf defers the close to viewDidAppear.
  core::DispatchQueue::main()->async([weak] {
    if (auto self = weak.lock()) self->dismissSelf();
  });
}

void OpenAdVC::adDidFailToPresentFullScreenContent(ads::FullScreenPresentingAd&, const core::Error& error) {
  core::print("Ad failed to present full screen content with error: " + error.localizedDescription);
  // Present failures close with animation, and load failures close without it.
  closeLater(true);
}

void OpenAdVC::closeLater(bool animated) {
  auto weak = weakSelf();
  core::DispatchQueue::main()->asyncAfter(core::seconds(kFailureCloseDelay), [weak, animated] {
    if (auto self = weak.lock()) self->closeSelf(animated);
  });
}

void OpenAdVC::closeSelf(bool animated) {
  // A screen that is already dismissed or was never presented ignores the close, so repeated close
  // requests do nothing.
  if (!isPresented()) return;
  // Another screen over this one (a later activation's): dismissing here would take that one.
  if (presentedViewController()) {
    closeWhenUncovered_ = animated;
    return;
  }
  dismiss(animated);
}

}  // namespace lumora
