// The start-up road on the virtual clock: splash, app-open ad, onboarding, policy, tab bar, the
// offline start and the activation path.
#include "app-shell/ads/open_ad_vc.h"
#include "app-shell/config/app_flags.h"
#include "app-shell/internet_vc.h"
#include "app-shell/network_manager.h"
#include "app-shell/onboard_vc.h"
#include "app-shell/policy_vc.h"
#include "app-shell/tab_bar_controller.h"
#include "platform/ads/ad_screen.h"
#include "platform/foundation/settings.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/controller_hierarchy.h"
#include "platform/ui/storyboard.h"
#include "startup_fixture.h"

namespace lumora::test {
namespace {

using ads::AdKind;
using ads::Outcome;

class StartupFlowTest : public StartupTest {
 protected:
  // Sends touch-up-inside to stand for a tap. A non-control fails the test but only returns from
  // `tap`.
  void tap(const std::shared_ptr<ui::View>& view) {
    auto control = std::dynamic_pointer_cast<ui::Control>(view);
    ASSERT_TRUE(control);
    control->sendActions(ui::ControlEvent::kTouchUpInside);
  }

  std::shared_ptr<ads::AdScreen> adScreen() const {
    // Returns the lowest ad screen in the chain from the root, or null.
    for (auto& vc : ui::presentationChain(window->rootViewController()))
      if (auto screen = std::dynamic_pointer_cast<ads::AdScreen>(vc)) return screen;
    return nullptr;
  }

  void launchLater(int openStatus, const std::string& latest = "9.9") {
    // Storing `isLogin` before `launch` makes this a later run, which skips onboarding.
    foundation::UserDefaults::standard().set(true, "isLogin");
    serveConfig(configReply(openStatus, latest));
    launch();
    ASSERT_TRUE(waitForConfig());
  }

  // A later run's splash on screen before the monitor has reported anything, past its mark.
  void waitAtTheMark() {
    // Sets both the stored default and the in-memory flag. Without `launch`, nothing starts
    // network monitoring, so no configuration reaches the splash before its mark; tests start
    // monitoring themselves.
    foundation::UserDefaults::standard().set(true, "isLogin");
    isLogin = true;
    window = ui::Window::make();
    window->setRootViewController(ui::Storyboard::named("Main")->instantiateInitialViewController());
    window->makeKeyAndVisible();
    env.runUntilIdle();
    reachTheMark();
    ASSERT_TRUE(splash());
    ASSERT_TRUE(splash()->isWaitingForConfiguration());
  }
};

TEST_F(StartupFlowTest, FirstRunGoesFromTheSplashThroughOnboardingAndPolicyToTheTabBar) {
  launch();
  ASSERT_TRUE(waitForConfig());
  ASSERT_TRUE(splash());
  EXPECT_EQ(splash()->lbl_name.lock()->font().pointSize(), 23);
  EXPECT_TRUE(splash()->img_splash.lock()->image());

  // Stopping 0.1 s short and then stepping 0.1 s pins the routing to exactly the mark.
  env.fastForwardBy(SplashVC::kRouteDelay - 0.1);
  EXPECT_FALSE(splashFinished.load());
  EXPECT_EQ(startNavigation()->topViewController()->className(), "SplashVC");

  // The app-open entry is off: on at the mark, no ad.
  env.fastForwardBy(0.1);
  EXPECT_TRUE(splashFinished.load());
  auto onboard = std::dynamic_pointer_cast<OnboardVC>(startNavigation()->topViewController());
  ASSERT_TRUE(onboard);
  env.fastForwardBy(ui::kTransitionDuration);
  EXPECT_TRUE(startNavigation()->isNavigationBarHidden());
  EXPECT_TRUE(ads->presentations().empty());

  // First page's button: the editing page springs in over it.
  auto editPage = onboard->view_edit.lock();
  ASSERT_TRUE(editPage);
  EXPECT_TRUE(editPage->isHidden());
  // One next button per onboarding page: the first reveals the editing page, the second leaves
  // onboarding.
  auto buttons = ui::findViews(onboard->view(), "btn_next");
  ASSERT_EQ(buttons.size(), 2u);
  tap(buttons[0]);
  EXPECT_FALSE(editPage->isHidden());
  EXPECT_EQ(editPage->alpha(), 1);
  EXPECT_TRUE(editPage->transform().isIdentity());
  auto spring = ui::animation::last();
  ASSERT_TRUE(spring);
  EXPECT_EQ(spring->kind, ui::AnimationRecord::Kind::Spring);
  EXPECT_EQ(spring->duration, 0.5);
  EXPECT_EQ(spring->damping, 0.8);
  EXPECT_EQ(spring->velocity, 0.5);

  // Second page's button: the policy screen becomes the root under a fade.
  tap(buttons[1]);
  EXPECT_EQ(rootClass(), "PolicyVC");
  EXPECT_EQ(fadeCount(), 1u);
  auto policy = std::dynamic_pointer_cast<PolicyVC>(window->rootViewController());
  ASSERT_TRUE(policy);
  env.runUntilIdle();

  auto proceed = policy->btn_continue.lock();
  // Continue stays disabled until both the privacy and terms buttons have been tapped; privacy
  // alone is not enough.
  EXPECT_FALSE(proceed->isEnabled());
  tap(policy->btn_privacy.lock());
  EXPECT_FALSE(proceed->isEnabled());
  tap(policy->btn_terms.lock());
  EXPECT_TRUE(proceed->isEnabled());
  tap(proceed);

  EXPECT_EQ(rootClass(), "TabBarController");
  EXPECT_EQ(fadeCount(), 2u);
  EXPECT_TRUE(isLogin.load());
  // Reloading re-reads the stored defaults, so the check is on what was saved, not on a cached
  // value.
  foundation::UserDefaults::standard().reload();
  EXPECT_TRUE(foundation::UserDefaults::standard().boolForKey("isLogin"));
  EXPECT_TRUE(env.log().contains("Selected"));
}

TEST_F(StartupFlowTest, LaterRunWithoutAnAdGoesStraightToTheTabBarAtTheMark) {
  // Later run with app-open status 0: the splash routes at the mark with one fade and no ad.
  launchLater(0);
  env.fastForwardBy(SplashVC::kRouteDelay - 0.1);
  EXPECT_EQ(rootClass(), "UINavigationController");
  env.fastForwardBy(0.1);
  EXPECT_EQ(rootClass(), "TabBarController");
  EXPECT_EQ(fadeCount(), 1u);
  auto tabs = std::dynamic_pointer_cast<TabBarController>(window->rootViewController());
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->viewControllers().size(), 5u);
}

TEST_F(StartupFlowTest, AShownAppOpenAdLetsTheSplashGoOnWhenItStartsToClose) {
  launchLater(1);
  reachTheMark();
  // Status 1 makes the splash request an app-open ad with the configured unit at the mark.
  auto opens = ads->loads(AdKind::AppOpen);
  ASSERT_FALSE(opens.empty());
  EXPECT_EQ(opens.back().adUnitID, "open-unit");
  env.runUntilIdle();
  ASSERT_TRUE(adScreen());
  ASSERT_EQ(ads->presentations().size(), 1u);
  EXPECT_EQ(ads->presentations()[0].kind, AdKind::AppOpen);

  // Just after close the root is still the navigation controller. The tab bar comes once queued
  // work runs, leaving nothing presented.
  adScreen()->close();
  EXPECT_EQ(rootClass(), "UINavigationController");
  env.runUntilIdle();
  EXPECT_EQ(rootClass(), "TabBarController");
  EXPECT_TRUE(presented().empty());
}

TEST_F(StartupFlowTest, FirstRunAfterAShownAppOpenAdGoesToOnboarding) {
  // Served before `launch` without setting `isLogin`, so this is a first run.
  serveConfig(configReply(1));
  launch();
  ASSERT_TRUE(waitForConfig());
  reachTheMark();
  env.runUntilIdle();
  ASSERT_TRUE(adScreen());
  adScreen()->close();
  env.runUntilIdle();
  env.fastForwardBy(ui::kTransitionDuration);
  EXPECT_EQ(startNavigation()->topViewController()->className(), "OnboardVC");
  EXPECT_TRUE(presented().empty());
}

// `logged` is the line expected exactly once, or null when the failure logs nothing.
struct AdFailure {
  Outcome outcome;
  const char* logged;  // nothing for a silent failure
};

class AdFailureTest : public StartupFlowTest, public ::testing::WithParamInterface<AdFailure> {};

TEST_P(AdFailureTest, AnAppOpenAdThatDoesNotShowLetsTheSplashGoOnAfterSixTenthsOfASecond) {
  ads->setOutcome("open-unit", GetParam().outcome);
  launchLater(1);
  reachTheMark();
  env.runUntilIdle();
  if (GetParam().logged) {
    EXPECT_EQ(env.log().count(GetParam().logged), 1u);
  }
  // Stepping to 0.05 s short and then 0.1 s on brackets `kAdFailureDelay`, so routing happens
  // neither early nor late.
  env.fastForwardBy(SplashVC::kAdFailureDelay - 0.05);
  EXPECT_EQ(rootClass(), "UINavigationController");
  env.fastForwardBy(0.1);
  EXPECT_EQ(rootClass(), "TabBarController");
  EXPECT_EQ(fadeCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, AdFailureTest,
                         ::testing::Values(AdFailure{Outcome::NoFill, "Failed to load app open ad with error: "},
                                           AdFailure{Outcome::FailToPresent,
                                                     "Ad failed to present full screen content with error: "},
                                           AdFailure{Outcome::Empty, nullptr}),
                         [](const ::testing::TestParamInfo<AdFailure>& info) {
                           // Gives each parameter a readable test name, falling back to its index.
                           switch (info.param.outcome) {
                             case Outcome::NoFill: return std::string("NoFill");
                             case Outcome::FailToPresent: return std::string("FailToPresent");
                             case Outcome::Empty: return std::string("Empty");
                             default: return "Outcome" + std::to_string(info.index);
                           }
                         });

TEST_F(StartupFlowTest, WhenAdsMayNotBeShownTheSplashGoesOnAtOnceWithoutARequest) {
  // With `latest` "0.1", `isShowAds` ends up false although the app-open entry is on.
  launchLater(1, "0.1");
  ASSERT_FALSE(isShowAds.load());
  env.fastForwardBy(SplashVC::kRouteDelay - 0.1);
  // Counted just before the mark, so an app-open request made at the mark would raise the count.
  size_t before = ads->loadCount(AdKind::AppOpen);
  env.fastForwardBy(0.1);
  EXPECT_EQ(rootClass(), "TabBarController");
  EXPECT_EQ(ads->loadCount(AdKind::AppOpen), before);
}

TEST_F(StartupFlowTest, OfflineStartRoutesAtTheMarkUnderTheNoInternetScreen) {
  // The path monitor reports no network before launch, so the no-internet screen appears while the
  // splash runs.
  control.setUnsatisfied();
  launch();
  env.runUntilIdle();
  env.fastForwardBy(ui::kTransitionDuration);
  ASSERT_EQ(presented(), std::vector<std::string>{"InternetVC"});
  reachTheMark();
  env.fastForwardBy(1.0);
  // First run: onboarding waits under the no-internet screen.
  EXPECT_TRUE(splashFinished.load());
  EXPECT_EQ(startNavigation()->topViewController()->className(), "OnboardVC");
  EXPECT_EQ(presented(), std::vector<std::string>{"InternetVC"});

  // Once the network is back, the no-internet screen is dismissed after one transition.
  control.setSatisfied();
  env.runUntilIdle();
  env.fastForwardBy(ui::kTransitionDuration);
  EXPECT_TRUE(presented().empty());
}

TEST_F(StartupFlowTest, OfflineLaterRunKeepsTheTabBarCovered) {
  // Later run offline: the tab bar becomes the root at the mark, yet stays covered by the
  // no-internet screen.
  foundation::UserDefaults::standard().set(true, "isLogin");
  control.setUnsatisfied();
  launch();
  env.runUntilIdle();
  reachTheMark();
  env.fastForwardBy(1.0);
  EXPECT_EQ(rootClass(), "TabBarController");
  EXPECT_EQ(presented(), std::vector<std::string>{"InternetVC"});

  control.setSatisfied();
  env.runUntilIdle();
  env.fastForwardBy(ui::kTransitionDuration);
  EXPECT_TRUE(presented().empty());
}

TEST_F(StartupFlowTest, ASplashWithoutAConfigurationAtTheMarkRoutesOnceTheReplyArrives) {
  waitAtTheMark();
  EXPECT_TRUE(splashFinished.load());
  // Ten more seconds change nothing: without a configuration the splash does not route.
  env.fastForwardBy(10.0);
  EXPECT_EQ(rootClass(), "UINavigationController");

  // Starting the monitor is what brings the configuration request and reply.
  NetworkManager::shared()->startMonitoring();
  ASSERT_TRUE(waitForConfig());
  env.runUntil([&] { return rootClass() == "TabBarController"; });
  EXPECT_EQ(rootClass(), "TabBarController");
  EXPECT_EQ(fadeCount(), 1u);

  // A later reply decides nothing again.
  SplashVC::configurationLoaded();
  env.runUntilIdle();
  EXPECT_EQ(fadeCount(), 1u);
}

// Overlapping routes (a second decision, an ad's close after its failure) move the user once.
TEST_F(StartupFlowTest, TheSplashDecidesAndContinuesOnlyOnce) {
  // The app-open entry on and no ad to show: one request, then on after 0.6 s.
  ads->setOutcome("open-unit", Outcome::NoFill);
  launchLater(1, "9.9");
  auto first = splash();
  ASSERT_TRUE(first);
  reachTheMark();
  env.fastForwardBy(SplashVC::kAdFailureDelay);
  ASSERT_EQ(rootClass(), "TabBarController");
  ASSERT_EQ(fadeCount(), 1u);
  size_t loads = ads->loadCount(AdKind::AppOpen);

  // Calling both steps again by hand, after routing, neither requests another ad nor adds a fade.
  first->routeAfterSplash();
  first->continueAfterSplash();
  env.runUntilIdle();
  EXPECT_EQ(ads->loadCount(AdKind::AppOpen), loads);
  env.fastForwardBy(ui::kTransitionDuration);
  EXPECT_EQ(fadeCount(), 1u);
  EXPECT_TRUE(first->hasContinued());
}

// A splash that passed its mark while waiting also routes when no reply can come: the request
// failed in transport, or the network was reported gone.
class WaitingSplashTest : public StartupFlowTest {
 protected:
  // Waits until the tab bar is root, then requires exactly one fade.
  void expectRoutedOnce() {
    EXPECT_TRUE(env.runUntil([&] { return rootClass() == "TabBarController"; }));
    EXPECT_EQ(fadeCount(), 1u);
  }
};

TEST_F(WaitingSplashTest, RoutesWhenTheConfigurationRequestFails) {
  // Nothing listens on port 1: the request fails at once.
  foundation::Settings::shared().setOverride(foundation::setting::kConfigBaseUrl, "http://127.0.0.1:1");
  waitAtTheMark();
  NetworkManager::shared()->startMonitoring();
  expectRoutedOnce();
  // No request reached the loopback server, so the routing came from the failed transport.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(WaitingSplashTest, RoutesWhenTheNetworkIsReportedGoneAfterTheMark) {
  waitAtTheMark();
  // The network is reported gone after the mark: the splash still routes, and the no-internet
  // screen is then shown over the tab bar.
  control.setUnsatisfied();
  NetworkManager::shared()->startMonitoring();
  expectRoutedOnce();
  env.fastForwardBy(ui::kTransitionDuration);
  EXPECT_EQ(presented(), std::vector<std::string>{"InternetVC"});
}

TEST_F(StartupFlowTest, ActivationPresentsAnAppOpenScreenOnlyAfterTheSplashAndStacksThem) {
  // `isShowAds` starts false here, so an activation during the splash presents nothing.
  launchLater(1, "0.1");
  // Launch activation came while the splash was up: nothing.
  env.runUntilIdle();
  EXPECT_TRUE(presented().empty());

  reachTheMark();
  env.runUntilIdle();
  ASSERT_EQ(rootClass(), "TabBarController");

  // The screen is kept open by holding its close: ads may show, the ad load is slow.
  isShowAds = true;
  ads->setDelay(core::seconds(30));
  ui::Application::shared().becomeActive();
  // A second activation before the first screen closes stacks another screen on it.
  ui::Application::shared().becomeActive();
  env.runUntilIdle();
  // Two activations in quick succession: the second screen over the first.
  ASSERT_EQ(presented(), (std::vector<std::string>{"OpenAdVC", "OpenAdVC"}));
  auto screen = std::dynamic_pointer_cast<OpenAdVC>(window->rootViewController()->presentedViewController());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
  EXPECT_TRUE(std::dynamic_pointer_cast<OpenAdVC>(screen->presentedViewController()));
}

TEST_F(StartupFlowTest, ActivationWithTheAppOpenEntryOffPresentsNothing) {
  // With the app-open entry at 0, activation presents nothing even after the splash.
  launchLater(0);
  reachTheMark();
  env.runUntilIdle();
  ui::Application::shared().becomeActive();
  env.runUntilIdle();
  EXPECT_TRUE(presented().empty());
}

}  // namespace
}  // namespace lumora::test
