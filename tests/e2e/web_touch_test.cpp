// End to end on the stand-ins (nothing leaves the machine): a finger on web pages. A search from Home opens the
// in-app page, typing into its field and return search again, a tap on a result follows it and
// Back leaves; a link with a query of its own finds its results page; two swipes on the Shorts
// feed bring two more shorts with their own captions; a Home shortcut shows its short; the
// player's full screen covers the screen and `close` brings the player back with its own controls
// and its related videos. Every swipe moves its feed, the first one and one after a sheet included.
// A finger waits for a page's first document, and a swipe that moved nothing is told at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/testing/temp_home.h"
#include "platform/ui/image.h"
#include "program_run.h"

namespace {

TEST(WebTouch, TheRoadThroughPagesFeedsAndFullScreenRunsOffline) {
  for (const char* name : {"LUMORA_CONFIG_BASE_URL", "LUMORA_SEARCH_API_BASE_URL", "LUMORA_DOWNLOAD_API_BASE_URL"})
    ::unsetenv(name);
  ::testing::TempHome home;
  const auto snaps = std::getenv("WEB_TOUCH_SNAPS") ? std::filesystem::path(std::getenv("WEB_TOUCH_SNAPS")) : home.path() / "snaps";
  std::filesystem::create_directories(snaps);
  auto snap = [&](const std::string& name) { return "snap " + (snaps / name).string() + "\n"; };
  const std::string script =
      // The first run, as the README walks it: each answer makes the app active again.
      "expect OnboardVC\nallow\nexpect OnboardVC\ntap Next\ntap \"Get Started\"\nexpect PolicyVC\n"
      "tap btn_privacy\ntap btn_terms\ntap Continue\nexpect HomeVC\nexpect \"permission: tracking\"\nallow\n"
      "expect HomeVC\n"
      // Home's search opens the in-app page; its own field searches again.
      "type tf_search cats\nreturn\nexpect \"cats - Stand-in search\" 30\n"
      "tap webView at 120,30\ntype webView \" dogs\"\nreturn\nexpect \"cats dogs - Stand-in search\" 30\n"
      "wait 1\n" + snap("results.png") +
      // A result's link loads its page; Back leaves the screen.
      "tap webView at 80,150\nexpect \"Stand-in videos\" 30\nwait 1\n" + snap("linked.png") +
      "back\nexpect HomeVC\n"
      // A link the app does not download, with its own query, is searched for whole.
      "type tf_search https://example.com/v/1?share=copy\nreturn\n"
      "expect \"https://example.com/v/1?share=copy - Stand-in search\" 30\nwait 1\n" + snap("query.png") +
      "back\nexpect HomeVC\n"
      // The feed moves on one short per swipe, each with its own caption, from the moment the
      // first caption shows; a swipe right after the share sheet closes moves it back.
      "tab Shorts\nexpect \"Stand-in short\" 60\n"
      // Each short's counts come in their own report, after its caption.
      "scroll webView down\nexpect \"Three-minute pasta\" 10\nexpect lbl_comments: \"97\" 10\n"
      "scroll webView down\nexpect \"Cat meets cucumber\" 10\nexpect lbl_comments: \"2,310\" 10\n" +
      snap("short-3.png") +
      "tap btn_share\nexpect \"share sheet\" 10\nclose\n"
      "scroll webView up\nexpect \"Three-minute pasta\" 10\n"
      // A Home shortcut's short, and its feed's first swipe.
      "tab Home\nselect collection_shorts 0\nexpect \"#shortcut\" 30\n" + snap("shortcut.png") +
      "scroll webView down\nexpect \"Stand-in short\" 10\n"
      "tap btn_back\nexpect HomeVC\n"
      // The player's full screen and back.
      "tab Trending\nexpect \" views | \" 20\nselect table_trending 0\nexpect \"Stand-in video\" 60\n"
      // The controls fade 5 s after the screen opens, maybe before a slow page has loaded: a tap
      // shows them for the position (away from the middle, where the play button lies while they
      // show).
      "tap playerView at 300,40\nexpect 00:0 20\n"
      "tap btn_fullScreen\nexpect AVFullScreenViewController 10\nwait 1\n" + snap("full.png") +
      "close\nexpect PlayerVC 10\nwait 1\ntap playerView at 300,40\n" + snap("player.png") +
      "quit\n";
  // The feed's page plays a video while the rest goes on: a generous limit for a loaded machine.
  e2e::Session s = e2e::runScript(LUMORA_PROGRAM, home.path().string(), script, {"--quiet"}, {},
                                  std::chrono::seconds(240));
  ASSERT_FALSE(s.timedOut) << s.report();
  EXPECT_EQ(s.status, 0) << s.report();
  EXPECT_TRUE(s.contains("/search?q=cats+dogs")) << s.output;
  EXPECT_TRUE(s.contains("/search?q=https%3A%2F%2Fexample.com%2Fv%2F1%3Fshare%3Dcopy")) << s.output;
  EXPECT_TRUE(s.contains("/pages/videos \"Stand-in videos\"")) << s.output;
  EXPECT_TRUE(s.inOrder("label lbl_comments: \"97\"", "label lbl_comments: \"2,310\"")) << s.output;
  EXPECT_FALSE(s.contains("moved nothing")) << s.output;
  EXPECT_TRUE(s.contains("label lbl_subtitle: \"#lumora #shortcut\"")) << s.output;
  EXPECT_TRUE(s.inOrder("┌─ AVFullScreenViewController", "> close")) << s.output;
  // Back from full screen the player keeps its related videos.
  const std::string back =
      s.output.substr(std::min(s.output.size(), s.output.find("┌─ AVFullScreenViewController")));
  EXPECT_NE(back.find("│ list table_related: rows [0]"), std::string::npos) << s.output;
  EXPECT_EQ(back.find("│ list table_related: 0 rows"), std::string::npos) << s.output;
  EXPECT_TRUE(s.contains("Lumora has quit.")) << s.output;

  // The pictures show the pages, not stand-in placeholders: the results page is white where the
  // placeholder is grey, the full-screen video covers the screen on black.
  auto picture = [&](const char* name) {
    std::ifstream in(snaps / name, std::ios::binary);
    ui::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ui::Image::fromData(bytes, 3);
  };
  auto results = picture("results.png");
  ASSERT_TRUE(results);
  const ui::Color blank = results->pixelColor(results->pixels().width / 2, results->pixels().height * 3 / 4);
  EXPECT_GT(blank.r, 0.99);
  auto full = picture("full.png");
  ASSERT_TRUE(full);
  const ui::Color top = full->pixelColor(full->pixels().width - 4, 4);
  EXPECT_LT(top.r + top.g + top.b, 0.05);
  for (const char* name : {"linked.png", "query.png", "short-3.png", "shortcut.png", "player.png"})
    EXPECT_TRUE(std::filesystem::exists(snaps / name)) << name;
}

// A home past the first run, on the stand-ins, with a browser for the pages.
class WebTouchSession : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name :
         {"LUMORA_CONFIG_BASE_URL", "LUMORA_SEARCH_API_BASE_URL", "LUMORA_DOWNLOAD_API_BASE_URL"})
      ::unsetenv(name);
    if (!e2e::browserInstalled()) {
      const char* ci = std::getenv("CI");
      if (ci && std::string(ci) == "true") FAIL() << "no browser installed (chromium-headless-shell)";
      GTEST_SKIP() << "no browser installed (chromium-headless-shell)";
    }
    std::filesystem::create_directories(home_.path() / "Library" / "Preferences");
    std::ofstream(home_.path() / "Library" / "Preferences" / "defaults.json") << R"({"isLogin": true})";
  }

  ::testing::TempHome home_;
};

// With every reply late, a tap on a result right after a search's return waits for the results
// page, instead of landing on the blank page before it, and follows the link there.
TEST_F(WebTouchSession, ATapRightAfterADelayedSearchFollowsTheResultsLink) {
  const std::string script = std::string(e2e::kStartToHome) +
                             "type tf_search cats\nreturn\ntap webView at 80,150\n"
                             "expect \"Stand-in videos\" 60\nquit\n";
  e2e::Session s = e2e::runScript(LUMORA_PROGRAM, home_.path().string(), script, {"--quiet"},
                                  {"LUMORA_STAND_IN_REPLY_DELAY_MS=1500"}, std::chrono::seconds(240));
  ASSERT_FALSE(s.timedOut) << s.report();
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_TRUE(s.inOrder("> tap webView at 80,150", "/pages/videos \"Stand-in videos\"")) << s.output;
}

// Swipes back past the feed's first short move nothing, and each says so as soon as the page is
// still: ten of them and the quit after them take seconds, not the ten seconds each a fixed look
// took. (The feed is swiped nowhere before: a fling of an earlier swipe may still move it.)
TEST_F(WebTouchSession, StillSwipesPastTheFeedsEndAreToldAtOnce) {
  std::string script = std::string(e2e::kStartToHome) + "tab Shorts\nexpect \"Stand-in short\" 60\n";
  for (int i = 0; i < 10; ++i) script += "scroll webView up\n";
  script += "quit\n";
  std::ofstream(home_.path() / "session.txt") << script;
  e2e::ProgramRun program({LUMORA_PROGRAM, "--script", (home_.path() / "session.txt").string(), "--quiet"},
                          {"LUMORA_HOME=" + home_.path().string()});
  ASSERT_TRUE(program.started());
  program.closeInput();
  // The road to the feed may be slow on a loaded machine; the swipes after it are bounded only on
  // failure, far above what they take and far below what ten fixed looks took.
  const bool atTheFeed = program.readUntil("> scroll webView up", std::chrono::seconds(240));
  const bool quitSoon = atTheFeed && program.readUntil("Lumora has quit.", std::chrono::seconds(60));
  e2e::Session s = program.finish(std::chrono::seconds(30));
  ASSERT_TRUE(atTheFeed) << s.report();
  EXPECT_TRUE(quitSoon) << s.report();
  EXPECT_EQ(s.status, 0) << s.output;
  // Each swipe's line comes before the next command.
  size_t at = 0;
  for (int i = 0; i < 10; ++i) {
    at = s.output.find("> scroll webView up\n", at);
    ASSERT_NE(at, std::string::npos) << s.output;
    const size_t said = s.output.find("the swipe moved nothing under the finger on 'webView'", at);
    const size_t next = s.output.find("\n> ", at + 1);
    EXPECT_LT(said, next) << "swipe " << i << "\n" << s.output;
    at = next;
  }
  EXPECT_TRUE(s.inOrder("> quit", "Lumora has quit.")) << s.output;
}

}  // namespace
