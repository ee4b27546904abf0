// The web screens (the player, both short-video feeds and the in-app page) with the connectivity
// monitor under test control: a page whose load failed for want of a network loads again when the
// network returns, once per return; a page that loaded, or failed for another reason, is left
// alone, and so is the page of a screen that was closed.
#include <gtest/gtest.h>

#include "app-shell/network_manager.h"
#include "online-video/api/video_lists.h"
#include "online-video/player/open_player.h"
#include "online-video/player/player_scripts.h"
#include "online-video/player/player_vc.h"
#include "online-video/shorts/defult_shorts_vc.h"
#include "online-video/shorts/shorts_vc.h"
#include "online-video/web_vc.h"
#include "platform/foundation/url_error.h"
#include "platform/network/test_path_control.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"
#include "platform/web/navigation.h"
#include "tests/online-video/player/player_fixture.h"

namespace lumora::test {
namespace {

constexpr const char* kLoadedAgain = "🔄 Network is back: loading the page again";

enum class Screen { Player, ShortsTab, ShortsShortcut, InAppPage };

std::string nameOf(const ::testing::TestParamInfo<Screen>& info) {
  switch (info.param) {
    case Screen::Player:
      return "Player";
    case Screen::ShortsTab:
      return "ShortsTab";
    case Screen::ShortsShortcut:
      return "ShortsShortcut";
    case Screen::InAppPage:
      return "InAppPage";
  }
  return "";
}

core::Error offline() { return foundation::urlError(foundation::kURLErrorNotConnectedToInternet); }

class NetworkReturnTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    NetworkManager::shared()->startMonitoring();
    env.runUntilIdle();
  }

  // The network goes or comes back, and the no-internet screen with it.
  void setNetwork(bool on) {
    if (on) {
      control.setSatisfied();
    } else {
      control.setUnsatisfied();
    }
    settleTransition();
  }

  // Everything the page was asked to load: loads and reloads.
  static size_t loadsOf(const web::ScriptedPage& page) { return page.loads().size() + page.reloadCount(); }

  std::shared_ptr<ui::ViewController> open(Screen kind) {
    auto storyboard = ui::Storyboard::named("Main");
    switch (kind) {
      case Screen::Player: {
        auto root = showRoot();
        openPlayer(root, makeVideo("abc"));
        settleTransition();
        return root->presentedViewController();
      }
      case Screen::ShortsTab: {
        auto tab = storyboard->instantiateViewController(ShortsVC::kStoryboardIdentifier);
        show(tab);
        return tab;
      }
      case Screen::ShortsShortcut:
      case Screen::InAppPage: {
        nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        show(nav);
        std::shared_ptr<ui::ViewController> pushed;
        if (kind == Screen::InAppPage) {
          auto page = std::dynamic_pointer_cast<WebVC>(
              storyboard->instantiateViewController(WebVC::kStoryboardIdentifier));
          page->urlString = "https://search.test/search?q=cats";
          pushed = page;
        } else {
          auto feed = std::dynamic_pointer_cast<DefultShortsVC>(
              storyboard->instantiateViewController(DefultShortsVC::kStoryboardIdentifier));
          feed->urlString = std::string(kSite) + "/shorts/cat";
          pushed = feed;
        }
        nav->pushViewController(pushed, true);
        settleTransition();
        return pushed;
      }
    }
    return nullptr;
  }

  // Closes the screen as its person does and lets go of it.
  void close(Screen kind, std::shared_ptr<ui::ViewController>& screen) {
    switch (kind) {
      case Screen::Player:
        std::dynamic_pointer_cast<PlayerVC>(screen)->action_dismiss();
        break;
      case Screen::ShortsTab:
        std::dynamic_pointer_cast<ShortsVC>(screen)->close();
        break;
      case Screen::ShortsShortcut:
        std::dynamic_pointer_cast<DefultShortsVC>(screen)->action_back();
        break;
      case Screen::InAppPage:
        std::dynamic_pointer_cast<WebVC>(screen)->action_back();
        break;
    }
    settleTransition();
    screen.reset();
  }

  network::TestPathControl control;
  std::shared_ptr<ui::NavigationController> nav;
};

class EveryWebScreen : public NetworkReturnTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(EveryWebScreen, APageThatFailedOfflineLoadsAgainOncePerReturnAndNotOnceClosed) {
  auto screen = open(GetParam());
  ASSERT_TRUE(screen);
  auto p = page();
  ASSERT_EQ(p->loads().size(), 1u);
  const auto address = p->loads()[0].url;
  p->startProvisionalNavigation();
  env.runUntilIdle();
  setNetwork(false);
  p->failProvisional(offline());
  env.runUntilIdle();
  EXPECT_FALSE(env.log().contains(kLoadedAgain));

  setNetwork(true);
  ASSERT_EQ(p->loads().size(), 2u);
  EXPECT_EQ(p->reloadCount(), 0);
  EXPECT_EQ(p->loads()[1].url, address);
  EXPECT_EQ(p->loads()[1].timeoutInterval, 60);
  EXPECT_EQ(env.log().count(kLoadedAgain), 1u);

  // Another return while that load is under way loads nothing more.
  setNetwork(false);
  setNetwork(true);
  EXPECT_EQ(loadsOf(*p), 2u);

  // Shown, then cut off while loading: the next return loads it again, once.
  p->completeLoad(address);
  p->startProvisionalNavigation();
  p->commit(address);
  env.runUntilIdle();
  setNetwork(false);
  p->fail(offline());
  env.runUntilIdle();
  setNetwork(true);
  EXPECT_EQ(loadsOf(*p), 3u);
  EXPECT_EQ(env.log().count(kLoadedAgain), 2u);

  // Failed offline, then closed: the return finds no screen to load for.
  p->startProvisionalNavigation();
  p->failProvisional(offline());
  env.runUntilIdle();
  close(GetParam(), screen);
  setNetwork(false);
  setNetwork(true);
  EXPECT_EQ(loadsOf(*p), 3u);
  EXPECT_EQ(env.log().count(kLoadedAgain), 2u);
}

// Only a load that failed for want of a network waits for it: the offline error whenever it comes
// (the monitor may tell of the loss after the page), any other transfer failure while the monitor
// reports no network. A navigation given up, a page whose process ended, a server that refuses
// while the network is there and a page that loaded are left alone.
TEST_P(EveryWebScreen, OnlyALoadThatFailedForWantOfANetworkLoadsAgain) {
  auto screen = open(GetParam());
  ASSERT_TRUE(screen);
  auto p = page();
  const auto address = p->loads().at(0).url;
  struct Case {
    const char* what;
    bool offFirst;                     // the monitor reports the loss before the load ends
    std::optional<core::Error> error;  // nothing: the page loads
    bool committed;
    bool loadsAgain;
  };
  const core::Error refused = foundation::urlError(foundation::kURLErrorCannotConnectToHost);
  const core::Error cancelled = foundation::urlError(foundation::kURLErrorCancelled);
  const core::Error ended{web::kWKErrorDomain, web::kWKErrorWebContentProcessTerminated,
                          "The web content process terminated"};
  const core::Error policy{web::kWebKitErrorDomain, web::kWebKitErrorFrameLoadInterruptedByPolicyChange,
                           "Frame load interrupted"};
  for (const Case& c : {Case{"loaded", false, std::nullopt, true, false},
                        Case{"loaded while off", true, std::nullopt, true, false},
                        Case{"refused by its server", false, refused, false, false},
                        Case{"refused by its server after a commit", false, refused, true, false},
                        Case{"offline before the loss is told", false, offline(), false, true},
                        Case{"offline after a commit", true, offline(), true, true},
                        Case{"refused while off", true, refused, false, true},
                        Case{"given up while off", true, cancelled, false, false},
                        Case{"stopped by a policy while off", true, policy, false, false},
                        Case{"its process ended while off", true, ended, true, false}}) {
    SCOPED_TRACE(c.what);
    const size_t before = loadsOf(*p);
    p->startProvisionalNavigation();
    if (c.committed) p->commit(address);
    env.runUntilIdle();
    if (c.offFirst) setNetwork(false);
    if (!c.error) {
      p->finish();
    } else if (c.committed) {
      p->fail(*c.error);
    } else {
      p->failProvisional(*c.error);
    }
    env.runUntilIdle();
    if (!c.offFirst) setNetwork(false);
    setNetwork(true);
    EXPECT_EQ(loadsOf(*p) - before, c.loadsAgain ? 1u : 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, EveryWebScreen,
                         ::testing::Values(Screen::Player, Screen::ShortsTab, Screen::ShortsShortcut,
                                           Screen::InAppPage),
                         nameOf);

// The player loads the watch page of the video it was loading (a related pick's, not the page it
// showed before), and only the page: the website data is not cleared again, the related videos
// are not asked for again, and the page's finish starts one duration probe.
TEST_F(NetworkReturnTest, ThePlayerLoadsTheVideoItWasLoadingAndNothingElse) {
  server.reply("GET", "/video/related?id=abc",
               testing::ScriptedReply::json(relatedReply({makeVideo("next")})));
  auto player = std::dynamic_pointer_cast<PlayerVC>(open(Screen::Player));
  ASSERT_TRUE(player);
  auto p = page();
  p->completeLoad(p->loads().at(0).url);
  env.fastForwardBy(PlayerVC::kProbeDelay);  // the first page's probe
  ASSERT_TRUE(env.runUntil([] { return arrRelayed.size() == 1; }));
  player->didSelectRow(*player->table_related.lock(), {0, 0});
  env.runUntilIdle();
  ASSERT_EQ(p->loads().size(), 2u);
  EXPECT_EQ(p->loads()[1].url.absoluteString(), "https://video.test/watch?v=next");
  p->startProvisionalNavigation();
  p->failProvisional(offline());
  env.runUntilIdle();
  const int clearings = webEngine->fetchCount();
  const size_t related = env.log().count("🔍 Fetching related videos for ID:");
  EXPECT_EQ(player->view_loader.lock()->alpha(), 1);

  // The monitor's next usable report (here another interface) is a return.
  control.setSatisfied("wlan0");
  settleTransition();
  ASSERT_EQ(p->loads().size(), 3u);
  EXPECT_EQ(p->reloadCount(), 0);
  EXPECT_EQ(p->loads()[2].url.absoluteString(), "https://video.test/watch?v=next");
  EXPECT_EQ(webEngine->fetchCount(), clearings);
  EXPECT_EQ(env.log().count("🔍 Fetching related videos for ID:"), related);
  EXPECT_EQ(player->video->videoId, "next");

  const size_t probes = evaluations(player_script::kDurationProbe);
  p->completeLoad(p->loads()[2].url);
  env.runUntilIdle();
  EXPECT_EQ(player->view_loader.lock()->alpha(), 0);
  env.fastForwardBy(PlayerVC::kProbeDelay);
  EXPECT_EQ(evaluations(player_script::kDurationProbe), probes + 1);
}

}  // namespace
}  // namespace lumora::test
