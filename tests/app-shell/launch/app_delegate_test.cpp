/*
 * Launches the app through ui::launchApplication with AppDelegate as the delegate class and checks
 * the first moments of a run. These are the welcome console line, the isLogin flag mirrored into
 * user defaults, the storyboard's splash as first screen, and the configuration fetch. They also
 * include the no-internet cover when the path monitor reports no network, and the two video-search
 * prefetches. The tests build on LaunchTest, whose loopback server answers the configuration
 * request and whose hook counts handled replies.
 */
#include "app-shell/app_delegate.h"

#include <map>

#include "app-shell/config/app_flags.h"
#include "launch_fixture.h"
#include "platform/foundation/settings.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/controller_hierarchy.h"
#include "platform/ui/storyboard.h"
#include "resources/launch_wiring.h"

namespace lumora::test {
namespace {

class AppDelegateTest : public LaunchTest {
 protected:
  // Each test registers the Main storyboard's initial scene and the delegate class before
  // launching, because launchApplication is given only the delegate's class name.
  AppDelegateTest() {
    // The first screen of the storyboard: a navigation controller holding the splash.
    ui::Storyboard::registerScene("Main", "SplashNavigation", [](ui::Storyboard&) -> std::shared_ptr<ui::ViewController> {
      return std::make_shared<ui::NavigationController>(std::make_shared<RecordingVC>("SplashVC"));
    });
    ui::Storyboard::setInitialScene("Main", "SplashNavigation");
    registerAppDelegateClass();
  }

  void launch() {
    // The key window is stored in the fixture's window so that internetScreens and the hierarchy
    // checks look at the launched window.
    ASSERT_EQ(ui::launchApplication(0, nullptr, std::nullopt, AppDelegate::kClassName), 0);
    auto key = ui::Application::shared().keyWindow();
    ASSERT_TRUE(key);
    window = key;
  }
};

TEST_F(AppDelegateTest, FirstLaunchWelcomesStoresIsLoginAndFetchesTheConfiguration) {
  launch();
  EXPECT_EQ(env.log().consoleLines().front(), "WELCOME TO LUMORA");
  EXPECT_FALSE(isLogin.load());
  // Reloaded before reading, so the check sees the stored value.
  foundation::UserDefaults::standard().reload();
  EXPECT_TRUE(foundation::UserDefaults::standard().objectForKey("isLogin").has_value());
  EXPECT_FALSE(foundation::UserDefaults::standard().boolForKey("isLogin"));
  // The launch sets no root of its own: the storyboard's splash is the first screen.
  EXPECT_EQ(ui::describeControllerPath(window->rootViewController()), "UINavigationController > SplashVC");

  // The fetch finishes asynchronously, so one handled reply is awaited before the request count is
  // read.
  ASSERT_TRUE(waitForLoaded(1));
  EXPECT_EQ(configRequests(), 1u);
  EXPECT_TRUE(isApiCalled.load());
}

TEST_F(AppDelegateTest, ALaterLaunchReadsTheAcceptedPolicies) {
  // A stored true isLogin makes this a later launch, and the global flag is expected to follow it.
  foundation::UserDefaults::standard().set(true, "isLogin");
  launch();
  EXPECT_TRUE(isLogin.load());
  EXPECT_TRUE(foundation::UserDefaults::standard().boolForKey("isLogin"));
  ASSERT_TRUE(waitForLoaded(1));
}

TEST_F(AppDelegateTest, LaunchWithoutANetworkCoversTheSplash) {
  // The monitor reports no network before launch, so no configuration request is made and exactly
  // one no-internet screen is expected over the splash.
  control.setUnsatisfied();
  launch();
  settle();
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(window->rootViewController());
  ASSERT_TRUE(nav);
  EXPECT_EQ(nav->topViewController()->className(), "SplashVC");
  EXPECT_EQ(internetScreens().size(), 1u);
  EXPECT_FALSE(isApiCalled.load());
  EXPECT_EQ(configRequests(), 0u);
}

// Launch step 4: the trending list, then the popular one ("Popular Videos", long videos), from
// the video-search service.
TEST_F(AppDelegateTest, LaunchPrefetchesTheTrendingAndThePopularList) {
  testing::LoopbackServer search;
  // Every path on this loopback server answers with an empty contents list, and the video-search
  // base URL setting points at it.
  search.replyOtherwise(testing::ScriptedReply::json(R"({"contents":[]})"));
  foundation::Settings::shared().setOverride(foundation::setting::kSearchApiBaseUrl, search.baseUrl());
  registerLaunchWiring();
  launch();
  // Waits for both requests, then drains remaining work so neither is still in flight when the
  // queries are compared.
  ASSERT_TRUE(env.runUntil([&] { return search.requestCount() >= 2; }));
  env.runUntilIdle();

  // Keyed by path, so the order of the two requests does not matter. A repeated path would leave
  // fewer than two keys and fail the size check.
  std::map<std::string, std::string> queryByPath;
  for (const auto& request : search.requests()) queryByPath[request.path] = request.query;
  ASSERT_EQ(queryByPath.size(), 2u);
  // The trending request carries both duration values s and l. The popular search carries only l,
  // with its query text URL-encoded.
  EXPECT_EQ(queryByPath["/trending"], "gl=US&duration=s,l");
  EXPECT_EQ(queryByPath["/search"], "gl=US&duration=l&query=Popular%20Videos&type=mu,mo,n");
}

}  // namespace
}  // namespace lumora::test
