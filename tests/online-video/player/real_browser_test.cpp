// The player and the feed on the real headless browser against the video site on a loopback
// server: what they do when the browser dies under them, and what the player's clearing leaves.
#include <gtest/gtest.h>
#include <signal.h>

#include "online-video/player/open_player.h"
#include "online-video/player/player_vc.h"
#include "online-video/shorts/shorts_vc.h"
#include "online-video/video_site.h"
#include "platform/foundation/settings.h"
#include "platform/ui/storyboard.h"
#include "platform/web/testing/browser_test_engine.h"
#include "tests/online-video/player/player_fixture.h"

namespace lumora::test {
namespace {

using namespace std::chrono_literals;

// Points the video site setting at the loopback server before the browser is created, so every
// address the player or feed opens is answered by the replies registered with page().
class RealBrowserScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    foundation::Settings::shared().setOverride(kVideoSiteSetting, server.baseUrl());
    browser = std::make_unique<web::BrowserForTest>();
    engine = browser->engine();
  }
  // Closes every opened player and the feed while the browser still exists, and only then destroys
  // the browser.
  void TearDown() override {
    for (auto& player : players) player->close();
    if (feed) feed->close();
    browser.reset();
  }

  // Wraps body in a minimal HTML page; the tests read the body back through
  // document.body.textContent.
  void page(const std::string& path, const std::string& body) {
    testing::ScriptedReply reply;
    reply.contentType = "text/html";
    reply.body = "<!doctype html><html><head><title>t</title></head><body>" + body + "</body></html>";
    server.reply("GET", path, reply);
  }

  // Presents from a fresh root and waits for the transition; if the presented screen is not a
  // PlayerVC the result is null and nothing is kept for TearDown.
  std::shared_ptr<PlayerVC> openPlayer(const std::string& id) {
    auto root = showRoot();
    lumora::openPlayer(root, makeVideo(id));
    settleTransition();
    auto player = std::dynamic_pointer_cast<PlayerVC>(root->presentedViewController());
    if (player) players.push_back(player);
    return player;
  }

  // Waits up to 30 s for the loader to match hidden, with zero alpha counted as hidden; returns
  // false on timeout.
  bool loaderHidden(const PlayerVC& player, bool hidden) {
    return env.runUntil([&] { return (player.view_loader.lock()->alpha() == 0) == hidden; }, 30s);
  }

  // Pumps the environment until the script's callback runs. An error leaves the result empty, and
  // a timeout is recorded as a failure naming the script, also returning empty.
  std::optional<web::ScriptValue> evaluate(web::WebView& view, const std::string& script) {
    auto answer = std::make_shared<std::optional<web::ScriptValue>>();
    auto done = std::make_shared<bool>(false);
    view.evaluateJavaScript(script, [answer, done](const web::ScriptValue& v, const core::OptionalError& e) {
      if (!e) *answer = v;
      *done = true;
    });
    EXPECT_TRUE(env.runUntil([done] { return *done; }, 20s)) << script;
    return *answer;
  }

  // Kills the first browser process outright and waits for the engine's log line about signal 9,
  // so the next step runs only after the death has been noticed.
  void killBrowser() {
    auto processes = engine->browserProcesses();
    ASSERT_FALSE(processes.empty());
    ASSERT_EQ(kill(processes.front(), SIGKILL), 0);
    ASSERT_TRUE(env.runUntil([&] { return env.log().contains("The web browser stopped (killed by signal 9)."); }, 20s));
  }

  std::unique_ptr<web::BrowserForTest> browser;
  std::shared_ptr<web::ChromiumEngine> engine;
  std::vector<std::shared_ptr<PlayerVC>> players;
  std::shared_ptr<ShortsVC> feed;
};

TEST_F(RealBrowserScreenTest, AKilledBrowserUnderThePlayerShowsItsLoaderAndTheNextVideoLoadsAgain) {
  LUMORA_REQUIRE_BROWSER(engine);
  page("/watch?v=one", "<p>one</p>");
  page("/watch?v=two", "<p>two</p>");
  auto player = openPlayer("one");
  ASSERT_TRUE(player);
  // Waiting for the first page to finish makes the kill hit a loaded page.
  ASSERT_TRUE(loaderHidden(*player, true));
  killBrowser();
  // The page's failure reaches the player, which shows its loader again.
  ASSERT_TRUE(loaderHidden(*player, false));
  // One stop line and no line about a missing browser show the death was reported as a stop.
  EXPECT_EQ(env.log().count("The web browser stopped"), 1u);
  EXPECT_EQ(env.log().count("No web browser is installed"), 0u);

  // The same player, after the kill, must load a working page again: its address and body text
  // come from the server.
  player->loadVideo(makeVideo("two"));
  ASSERT_TRUE(loaderHidden(*player, true));
  EXPECT_EQ(player->webView->url()->absoluteString(), server.baseUrl() + "/watch?v=two");
  EXPECT_EQ(evaluate(*player->webView, "document.body.textContent")->asText(), "two");
}

TEST_F(RealBrowserScreenTest, AKilledBrowserUnderTheFeedIsToldAndItsReloadBringsThePageBack) {
  LUMORA_REQUIRE_BROWSER(engine);
  page("/shorts/", "<p>feed</p>");
  feed = std::dynamic_pointer_cast<ShortsVC>(
      ui::Storyboard::named("Main")->instantiateViewController(ShortsVC::kStoryboardIdentifier));
  show(feed);
  const std::string loaded = "Loaded URL: " + server.baseUrl() + "/shorts/";
  // The first "Loaded URL" line for the feed page; the count reaching 2 after the reload proves
  // the page loaded again in a new browser.
  ASSERT_TRUE(env.runUntil([&] { return env.log().count(loaded) == 1; }, 30s));
  killBrowser();
  feed->action_reload();
  ASSERT_TRUE(env.runUntil([&] { return env.log().count(loaded) == 2; }, 30s));
  EXPECT_EQ(evaluate(*feed->webView, "document.body.textContent")->asText(), "feed");
  EXPECT_EQ(env.log().count("The web browser stopped"), 1u);
}

TEST_F(RealBrowserScreenTest, TheFeedTakesCaptionsFromItsSiteAndIgnoresAFrameOfAnotherSite) {
  LUMORA_REQUIRE_BROWSER(engine);
  // The frame comes from "localhost", another site than the page's 127.0.0.1, so site isolation
  // gives it a renderer of its own; its message still arrives, named as a sub-frame's, and is ignored.
  const std::string other = "http://localhost:" + std::to_string(server.port());
  // The main page posts the real caption 200 ms after the frame has loaded, while the frame at /ad
  // posts its own caption as soon as its script runs.
  page("/shorts/", "<iframe src='" + other + "/ad' onload=\"setTimeout(function () {"
                   "window.webkit.messageHandlers.newShortDetected.postMessage('Main caption #real'); }, 200)\">"
                   "</iframe>");
  page("/ad", "<script>window.webkit.messageHandlers.newShortDetected.postMessage('Ad caption #fake');</script>");
  feed = std::dynamic_pointer_cast<ShortsVC>(
      ui::Storyboard::named("Main")->instantiateViewController(ShortsVC::kStoryboardIdentifier));
  show(feed);
  ASSERT_TRUE(env.runUntil([&] { return feed->lbl_title.lock()->text().value_or("").find("Main caption") == 0; }, 30s));
  // The other origin shows up in the log, while the ad's caption text never does.
  EXPECT_TRUE(env.log().contains(other));
  EXPECT_FALSE(env.log().contains("Ad caption"));
}

TEST_F(RealBrowserScreenTest, StorageOneVideosPageLeftIsGoneForTheNextPlayer) {
  LUMORA_REQUIRE_BROWSER(engine);
  // Each page stores what it finds for key k and the cookies before writing both; "null|" means no
  // stored value and no cookie.
  const std::string body =
      "<script>window.before = String(localStorage.getItem('k')) + '|' + document.cookie;"
      "localStorage.setItem('k', 'v'); document.cookie = 'c=1; max-age=600';</script>";
  page("/watch?v=one", body);
  page("/watch?v=two", body);
  auto first = openPlayer("one");
  ASSERT_TRUE(first);
  ASSERT_TRUE(loaderHidden(*first, true));
  EXPECT_EQ(evaluate(*first->webView, "window.before")->asText(), "null|");
  // Both pages share the server's origin, so the second one reading "null|" shows that closing the
  // first player cleared its storage and cookies.
  first->close();

  auto second = openPlayer("two");
  ASSERT_TRUE(second);
  ASSERT_TRUE(loaderHidden(*second, true));
  EXPECT_EQ(evaluate(*second->webView, "window.before")->asText(), "null|");
}

}  // namespace
}  // namespace lumora::test
