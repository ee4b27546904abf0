/*
 * Routes the first screen once the four-second mark passes. routeAfterSplash either decides at
 * once or parks the splash in a guarded slot until configurationLoaded wakes it on the main queue.
 * decide runs once and either loads an app-open ad or goes on. Every ad outcome (dismissal, a load
 * or present failure, ads switched off) ends in continueAfterSplash, which also runs once. It then
 * replaces the root with the tab bar for a returning user, or pushes onboarding.
 */
#include "app-shell/splash_vc.h"

#include "app-shell/config/app_flags.h"
#include "app-shell/config/config_entries.h"
#include "app-shell/network_manager.h"
#include "app-shell/root_switch.h"
#include "foundation-kit/image_extensions.h"
#include "foundation-kit/view_extensions.h"
#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/core/module_state.h"
#include "platform/ui/font.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"

namespace lumora {
namespace {

// The splash that passed its mark without a configuration to decide on.
core::Guarded<std::weak_ptr<SplashVC>>& waitingSplash() {
  // Built on first use and never freed, so the slot stays valid to the end of the run.
  static auto* waiting = new core::Guarded<std::weak_ptr<SplashVC>>();
  return *waiting;
}

// A reset empties the slot, so a fresh state starts without a waiting splash.
[[maybe_unused]] const bool splashVcResetRegistered =
    core::registerResetHook([] { waitingSplash().set({}); });

}  // namespace

std::weak_ptr<SplashVC> SplashVC::weakSelf() { return std::static_pointer_cast<SplashVC>(shared()); }

void SplashVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  if (auto image = img_splash.lock()) image->setImage(gif("Splash"));
  if (auto name = lbl_name.lock()) {
    name->setFont(ui::Font::namedOrSystem("ZalandoSans-SemiBold", 23));
    animateTransition(name, TransitionAnimation::slideUp, 0.6);
  }
  // The block keeps the splash alive until the mark.
  auto self = std::static_pointer_cast<SplashVC>(shared());
  // The route runs kRouteDelay (4 s) after the view loads, not after it appears.
  core::DispatchQueue::main()->asyncAfter(core::seconds(kRouteDelay), [self] { self->routeAfterSplash(); });
}

void SplashVC::routeAfterSplash() {
  // Decides now if the configuration request was already made or there is no network to wait on;
  // otherwise the splash waits for configurationLoaded.
  if (isApiCalled.load() || !NetworkManager::shared()->isInternetAvailable()) {
    decide();
  } else {
    waiting_ = true;
    waitingSplash().set(weakSelf());
  }
  // Set on both paths, including while the splash is still waiting.
  splashFinished.store(true);
}

void SplashVC::configurationLoaded() {
  core::DispatchQueue::main()->async([] {
    auto splash = waitingSplash().get().lock();
    // A released splash, or one no longer waiting, is ignored, so a late or repeated call does
    // nothing.
    if (!splash || !splash->waiting_) return;
    splash->waiting_ = false;
    // The slot is cleared before deciding, so a second call finds nothing.
    waitingSplash().set({});
    splash->decide();
  });
}

void SplashVC::decide() {
  if (decided_) return;
  decided_ = true;
  // A nonzero status in the app-open entry turns the ad path on; zero goes straight on.
  if (openAds().status != 0) {
    loadAppOpenAd();
  } else {
    continueAfterSplash();
  }
}

void SplashVC::loadAppOpenAd() {
  auto weak = weakSelf();
  // With ads off, continuing is posted to the next main-queue pass.
  if (!isShowAds.load()) {
    core::DispatchQueue::main()->async([weak] {
      if (auto self = weak.lock()) self->continueAfterSplash();
    });
    return;
  }
  // A missing ad unit link is passed as an empty string.
  ads::AppOpenAd::load(openAds().link.value_or(""), ads::Request{},
                       [weak](std::shared_ptr<ads::AppOpenAd> ad, core::OptionalError error) {
                         if (auto self = weak.lock()) self->appOpenAdLoaded(std::move(ad), error);
                       });
}

void SplashVC::appOpenAdLoaded(std::shared_ptr<ads::AppOpenAd> ad, const core::OptionalError& error) {
  if (error) {
    core::print("Failed to load app open ad with error: " + error->localizedDescription);
    // A load failure moves on 0.6 s later rather than at once.
    continueAfter(kAdFailureDelay);
    return;
  }
  openads = std::move(ad);
  // The delegate is held weakly, so no ad callback keeps the splash alive.
  if (openads) openads->setFullScreenContentDelegate(std::weak_ptr<ads::FullScreenContentDelegate>(weakSelf().lock()));
  showAppOpenAd();
}

void SplashVC::showAppOpenAd() {
  if (!openads) {
    continueAfter(kAdFailureDelay);
    return;
  }
  // Dismissal or a present failure comes back through the two delegate methods below.
  openads->present(shared());
}

// Moves on at will-dismiss, posted to the main queue, without waiting for the dismissal to finish.
void SplashVC::adWillDismissFullScreenContent(ads::FullScreenPresentingAd&) {
  auto weak = weakSelf();
  core::DispatchQueue::main()->async([weak] {
    if (auto self = weak.lock()) self->continueAfterSplash();
  });
}

void SplashVC::adDidFailToPresentFullScreenContent(ads::FullScreenPresentingAd&, const core::Error& error) {
  core::print("Ad failed to present full screen content with error: " + error.localizedDescription);
  continueAfter(kAdFailureDelay);
}

void SplashVC::continueAfter(double seconds) {
  auto weak = weakSelf();
  core::DispatchQueue::main()->asyncAfter(core::seconds(seconds), [weak] {
    if (auto self = weak.lock()) self->continueAfterSplash();
  });
}

void SplashVC::continueAfterSplash() {
  // Ad callbacks can overlap (a will-dismiss after a failure); the user moves on once.
  if (continued_) return;
  continued_ = true;
  if (isLogin.load()) {
    showTabBarRoot();
  } else {
    pushOnboarding();
  }
}

void SplashVC::showTabBarRoot() {
  // A failed switch also skips the no-internet check.
  if (!switchFirstWindowRoot(storyboard(), "TabBarController")) return;
  // Routed while offline: the switch dropped the no-internet screen, so it covers the tab bar again.
  auto network = NetworkManager::shared();
  if (!network->isInternetAvailable()) network->showNoInternetScreen();
}

void SplashVC::pushOnboarding() {
  auto nav = navigationController();
  if (!nav || !storyboard()) return;
  auto onboarding = storyboard()->instantiateViewController("OnboardVC");
  if (!onboarding) return;
  nav->pushViewController(onboarding, true);
}

}  // namespace lumora
