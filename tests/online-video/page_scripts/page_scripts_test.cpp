// The player's and the feeds' page scripts, as shipped, in a real headless browser against small
// local pages that hold the elements the scripts look for.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "online-video/player/player_scripts.h"
#include "online-video/shorts/shorts_feed_screen.h"
#include "platform/av/testing/clip_maker.h"
#include "platform/testing/loopback_server.h"
#include "platform/testing/outcome.h"
#include "platform/testing/task_environment.h"
#include "platform/web/bundled_script.h"
#include "platform/web/testing/browser_test_engine.h"
#include "platform/web/web_view.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using web::ScriptValue;

// Counts finished navigations and records each script message the page posts, so tests can wait on
// either. One object serves as the navigation delegate and as the handler for every feed message
// name.
class Pages : public web::NavigationDelegate, public web::ScriptMessageHandler {
 public:
  int finished = 0;
  std::vector<web::ScriptMessage> messages;
  void didFinishNavigation(web::WebView&) override { ++finished; }
  void userContentControllerDidReceive(web::UserContentController&, const web::ScriptMessage& m) override {
    messages.push_back(m);
  }
  // Counts only messages whose handler name and text body both match.
  size_t count(const std::string& name, const std::string& body) const {
    size_t n = 0;
    for (const auto& m : messages) n += m.name == name && m.body.asText() == body;
    return n;
  }
};

class PageScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a browser engine each test skips itself, so setup does no work.
    if (!engine) return;
    auto clip = env.home().path() / "clip.mp4";
    testing::ClipSpec spec;
    spec.seconds = 2.0;
    // makeClip returns an error value, so false means the two-second clip was written; its bytes
    // are then served as /clip.mp4 for every page.
    ASSERT_FALSE(testing::makeClip(clip, spec));
    std::ifstream in(clip, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    testing::ScriptedReply media;
    media.body = bytes.str();
    media.contentType = "video/mp4";
    server.reply("GET", "/clip.mp4", media);
  }

  // A page left in full screen keeps its view in the player's window; closing ends both, as the
  // app's screens close their pages when they go.
  void TearDown() override {
    if (view) view->close();
    env.runUntilIdle();
  }

  void page(const std::string& path, const std::string& body) {
    testing::ScriptedReply reply;
    reply.contentType = "text/html";
    // The body is wrapped in a minimal HTML document with a title, so each test writes only the
    // elements its scripts look for.
    reply.body = "<!doctype html><html><head><title>t</title></head><body>" + body + "</body></html>";
    server.reply("GET", path, reply);
  }

  // Opens `path` in a fresh view (the one before is closed) with the four feed handlers and waits
  // for its finish.
  void open(const std::string& path) {
    auto config = web::WebViewConfiguration::make();
    // All four handler names are registered before the view is made, so a script can post under
    // any of them.
    for (const char* name : {kNewShortDetected, kVideoUnmuted, kLikesDetected, kCommentsDetected}) {
      config->userContentController->add(pages, name);
    }
    if (view) view->close();
    view = web::WebView::make({0, 0, 390, 600}, config);
    view->setNavigationDelegate(pages);
    // Finishes are counted from before the load, so a finish left over from an earlier view cannot
    // satisfy the wait.
    const int before = pages->finished;
    view->load(foundation::URLRequest(*foundation::URL::fromString(server.baseUrl() + path)));
    ASSERT_TRUE(env.runUntil([&] { return pages->finished > before; }, 30s)) << path;
  }

  struct Answer {
    ScriptValue value;
    core::OptionalError error;
  };
  Answer run(const std::string& script) {
    ::testing::Outcome<Answer> answer;
    // The answer holds either the script's value or its error.
    view->evaluateJavaScript(script, [answer](const ScriptValue& v, const core::OptionalError& e) { answer.set({v, e}); });
    EXPECT_TRUE(env.runUntil([&] { return answer.done(); }, 20s));
    return answer.get();
  }
  // The script text comes from the bundle under that name, so the test runs the text the app
  // ships.
  Answer runNamed(const char* name) { return run(web::bundledScript(name)); }
  // Waits (real time) until the page's expression reads `expected`.
  bool waitFor(const std::string& expression, const ScriptValue& expected, std::chrono::milliseconds limit = 10s) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      // Each poll is a full script round trip; between polls the queues run for 50 ms of real
      // time.
      if (run(expression).value == expected) return true;
      // A condition that is never true just services the queues for the given time.
      env.runUntil([] { return false; }, 50ms);
    }
    return false;
  }
  bool waitForMessages(size_t count, std::chrono::milliseconds limit = 10s) {
    return env.runUntil([&] { return pages->messages.size() >= count; }, limit);
  }

  ::testing::TaskEnvironment env;
  web::BrowserForTest browser;
  // The engine is null when no browser is available, which LUMORA_REQUIRE_BROWSER turns into a
  // skip.
  std::shared_ptr<web::ChromiumEngine> engine = browser.engine();
  ::testing::LoopbackServer server;
  std::shared_ptr<Pages> pages = std::make_shared<Pages>();
  // Kept across open calls so the old page can be closed before the next one loads.
  std::shared_ptr<web::WebView> view;
};

// The clip goes in as a blob, which the page can seek in (the test server serves no ranges).
const char* kWatchPage =
    "<video id='v' muted playsinline></video>"
    "<script>fetch('/clip.mp4').then(r => r.blob()).then(b => { v.src = URL.createObjectURL(b); });</script>"
    "<button id='b'>x</button><div class='yt-core-image' id='img'>i</div><p id='p'>text</p>";

TEST_F(PageScriptsTest, EveryScriptEndsInAValueOrNothingNeverAnError) {
  LUMORA_REQUIRE_BROWSER(engine);
  page("/watch", kWatchPage);
  page("/shorts", "<yt-shorts-video-title-view-model>T #t</yt-shorts-video-title-view-model>"
                  "<video src='/clip.mp4' muted></video>"
                  "<yt-button-shape aria-label='like this'><span class='yt-core-attributed-string'>5</span>"
                  "</yt-button-shape><button aria-label='7 comments'>c</button>");
  open("/watch");
  // Every player script, run once on the watch page, must finish without a script error, whatever
  // value it returns.
  for (const char* name : {player_script::kAutoplay, player_script::kHideElements, player_script::kDurationProbe,
                           player_script::kPosition, player_script::kPlayingState, player_script::kToggle,
                           player_script::kFullScreen, player_script::kPositionRead}) {
    EXPECT_FALSE(runNamed(name).error) << name;
  }
  // seek builds its script from a number rather than taking it from the bundle.
  EXPECT_FALSE(run(player_script::seek(0.5f)).error);
  open("/shorts");
  for (const char* name : {shorts_script::kHideWithTitle, shorts_script::kChangeObserver,
                           shorts_script::kUnmuteReportOnce, shorts_script::kUnmuteAndPlay, shorts_script::kTitle,
                           shorts_script::kLikeCount, shorts_script::kCommentCount}) {
    EXPECT_FALSE(runNamed(name).error) << name;
  }
}

TEST_F(PageScriptsTest, PlayerAutoplaysUnmutedAndHidesThePagesOwnControls) {
  LUMORA_REQUIRE_BROWSER(engine);
  page("/watch", kWatchPage);
  open("/watch");
  // Waits for the metadata so autoplay has a loaded video to start.
  ASSERT_TRUE(waitFor("v.readyState >= 1", ScriptValue::boolean(true)));
  // Autoplay returns nothing, so the start is confirmed by polling the video itself.
  EXPECT_TRUE(runNamed(player_script::kAutoplay).value.isNothing());
  EXPECT_TRUE(waitFor("!v.paused && !v.muted", ScriptValue::boolean(true)));
  runNamed(player_script::kHideElements);
  EXPECT_EQ(run("getComputedStyle(b).display").value.asText(), "none");
  EXPECT_EQ(run("getComputedStyle(img).display").value.asText(), "none");
  // The plain paragraph keeps its display, so only the button and the yt-core-image element are
  // hidden.
  EXPECT_EQ(run("getComputedStyle(p).display").value.asText(), "block");
}

TEST_F(PageScriptsTest, DurationProbeAnswersMinusTwoUntilTheMetadataIsThere) {
  LUMORA_REQUIRE_BROWSER(engine);
  page("/none", "<p>no video</p>");
  page("/late", "<video id='v' muted></video>");
  open("/none");
  // With no video element, the duration probe and the position read answer -1, toggle answers
  // no-video, and playing state answers nothing.
  EXPECT_EQ(runNamed(player_script::kDurationProbe).value.asNumber(), -1);
  EXPECT_EQ(runNamed(player_script::kPositionRead).value.asNumber(), -1);
  EXPECT_EQ(runNamed(player_script::kToggle).value.asText(), "no-video");
  EXPECT_TRUE(runNamed(player_script::kPlayingState).value.isNothing());
  open("/late");
  // -2 means a video exists but its duration is not known yet; once the two-second clip loads, the
  // probe gives about 2.0.
  EXPECT_EQ(runNamed(player_script::kDurationProbe).value.asNumber(), -2);
  run("v.src = '/clip.mp4'; undefined");
  ASSERT_TRUE(env.runUntil([&] { return runNamed(player_script::kDurationProbe).value.asNumber() != -2; }, 10s));
  EXPECT_NEAR(runNamed(player_script::kDurationProbe).value.asNumber().value_or(0), 2.0, 0.2);
}

TEST_F(PageScriptsTest, TogglePositionPlayingStateSeekAndFullScreenDriveTheVideo) {
  LUMORA_REQUIRE_BROWSER(engine);
  page("/watch", kWatchPage);
  open("/watch");
  ASSERT_TRUE(waitFor("v.readyState >= 1", ScriptValue::boolean(true)));
  EXPECT_EQ(runNamed(player_script::kPosition).value.asNumber(), -1);  // paused
  EXPECT_EQ(runNamed(player_script::kPlayingState).value.asBoolean(), false);
  // Toggle answers with the state it moves to: playing from paused, then paused again.
  EXPECT_EQ(runNamed(player_script::kToggle).value.asText(), "playing");
  ASSERT_TRUE(waitFor("!v.paused", ScriptValue::boolean(true)));
  EXPECT_EQ(runNamed(player_script::kPlayingState).value.asBoolean(), true);
  EXPECT_GE(runNamed(player_script::kPosition).value.asNumber().value_or(-1), 0);
  EXPECT_EQ(runNamed(player_script::kToggle).value.asText(), "paused");
  EXPECT_EQ(runNamed(player_script::kPlayingState).value.asBoolean(), false);

  EXPECT_TRUE(run(player_script::seek(1.25f)).value.isNothing());
  // The seek lands exactly: currentTime and the position read both give 1.25 while paused.
  EXPECT_EQ(run("v.currentTime").value.asNumber(), 1.25);
  EXPECT_EQ(runNamed(player_script::kPositionRead).value.asNumber(), 1.25);

  EXPECT_FALSE(runNamed(player_script::kFullScreen).error);
  EXPECT_TRUE(waitFor("document.fullscreenElement === v", ScriptValue::boolean(true), 5s));
}

TEST_F(PageScriptsTest, FeedStyleHidesButtonsAndKeepsTheTitleVisible) {
  LUMORA_REQUIRE_BROWSER(engine);
  page("/shorts", "<button id='b'>x</button><div class='ytCoreImageHost' id='i'></div>"
                  "<yt-shorts-video-title-view-model id='t' style='display:none'>T</yt-shorts-video-title-view-model>");
  open("/shorts");
  runNamed(shorts_script::kHideWithTitle);
  EXPECT_EQ(run("getComputedStyle(b).display").value.asText(), "none");
  EXPECT_EQ(run("getComputedStyle(i).display").value.asText(), "none");
  // The title is forced visible in white bold text, overriding its inline display:none.
  EXPECT_EQ(run("getComputedStyle(t).display").value.asText(), "block");
  EXPECT_EQ(run("getComputedStyle(t).color").value.asText(), "rgb(255, 255, 255)");
  EXPECT_EQ(run("getComputedStyle(t).fontWeight").value.asText(), "700");
}

TEST_F(PageScriptsTest, ChangeObserverPostsOnDomChangesAndOnANewAddress) {
  LUMORA_REQUIRE_BROWSER(engine);
  page("/shorts/a", "<div id='feed'></div>");
  open("/shorts/a");
  runNamed(shorts_script::kChangeObserver);
  // No title element yet: changes post nothing.
  run("feed.appendChild(document.createElement('i')); undefined");
  // Runs the queues for 200 ms so that any message would have arrived before the count.
  env.runUntil([] { return false; }, 200ms);
  EXPECT_EQ(pages->count(kNewShortDetected, "ShortChanged"), 0u);
  // Adding the title element is the change that posts ShortChanged.
  run("feed.appendChild(document.createElement('yt-shorts-video-title-view-model')); undefined");
  ASSERT_TRUE(waitForMessages(1));
  // Scrolling to the next short changes the address: the interval notices within a second.
  const size_t before = pages->count(kNewShortDetected, "ShortChanged");
  run("history.pushState({}, '', '/shorts/b'); undefined");
  ASSERT_TRUE(env.runUntil([&] { return pages->count(kNewShortDetected, "ShortChanged") > before; }, 5s));
  // Every message came from the top page, not from a frame inside it.
  for (const auto& m : pages->messages) EXPECT_TRUE(m.frameInfo.isMainFrame);
}

TEST_F(PageScriptsTest, TitleScriptReadsTheShadowTitleOrTheElementOrSaysNotFound) {
  LUMORA_REQUIRE_BROWSER(engine);
  page("/shadow", "<yt-shorts-video-title-view-model id='t'></yt-shorts-video-title-view-model><script>"
                  "t.attachShadow({mode:'open'}).innerHTML = \"<span class='title-class-name'>Cute puppy #dogs</span>\";"
                  "</script>");
  page("/plain", "<yt-shorts-video-title-view-model>Day 1 #vlog</yt-shorts-video-title-view-model>");
  page("/emptyshadow", "<yt-shorts-video-title-view-model id='t'></yt-shorts-video-title-view-model>"
                       "<script>t.attachShadow({mode:'open'});</script>");
  page("/none", "<p>nothing</p>");
  const std::pair<const char*, const char*> cases[] = {
      {"/shadow", "Cute puppy #dogs"}, {"/plain", "Day 1 #vlog"}, {"/emptyshadow", "Title not found"}};
  for (const auto& [path, expected] : cases) {
    pages->messages.clear();
    open(path);
    runNamed(shorts_script::kTitle);
    ASSERT_TRUE(waitForMessages(1)) << path;
    EXPECT_EQ(pages->messages[0].body.asText(), expected);
  }
  pages->messages.clear();
  open("/none");
  runNamed(shorts_script::kTitle);
  env.runUntil([] { return false; }, 200ms);
  // With no title element, the script posts nothing at all, not even Title not found.
  EXPECT_TRUE(pages->messages.empty());
}

TEST_F(PageScriptsTest, LikeAndCommentCountsRetryEverySecondWithOneChainPerScript) {
  LUMORA_REQUIRE_BROWSER(engine);
  page("/late", "<div id='feed'></div>");
  open("/late");
  // Three runs while nothing is there: the later ones replace the waiting retry.
  for (int i = 0; i < 3; ++i) {
    runNamed(shorts_script::kLikeCount);
    runNamed(shorts_script::kCommentCount);
  }
  env.runUntil([] { return false; }, 300ms);
  // Nothing is posted while the elements are missing.
  EXPECT_TRUE(pages->messages.empty());
  run("feed.innerHTML = \"<div class='yt-spec-button-shape-with-label__label'><span>1.2K</span></div>"
      "<button aria-label='1,234 comments'>c</button>\"; undefined");
  // Once the elements appear, the one remaining retry chain per script posts each count within a
  // second.
  ASSERT_TRUE(env.runUntil([&] { return pages->messages.size() >= 2; }, 5s));
  // Waiting 1.5 seconds more shows that the replaced retries did not post as well, and that a
  // posted count ends its chain.
  env.runUntil([] { return false; }, 1500ms);
  // The like count is the label span's text; the comment count is the digits and comma taken from
  // the aria-label.
  EXPECT_EQ(pages->count(kLikesDetected, "1.2K"), 1u);
  EXPECT_EQ(pages->count(kCommentsDetected, "1,234"), 1u);
  EXPECT_EQ(pages->messages.size(), 2u);

  // A comment button without digits posts nothing and stops.
  pages->messages.clear();
  run("feed.innerHTML = \"<button aria-label='comments'>c</button>\"; undefined");
  runNamed(shorts_script::kCommentCount);
  env.runUntil([] { return false; }, 1500ms);
  EXPECT_TRUE(pages->messages.empty());
}

TEST_F(PageScriptsTest, UnmuteVariantsReportOnceOrForEveryVideo) {
  LUMORA_REQUIRE_BROWSER(engine);
  page("/two", "<video src='/clip.mp4' muted></video><video src='/clip.mp4' muted></video>");
  open("/two");
  // Unmutes every video on the page but posts Video Unmuted only once.
  runNamed(shorts_script::kUnmuteReportOnce);
  ASSERT_TRUE(waitForMessages(1));
  env.runUntil([] { return false; }, 500ms);
  EXPECT_EQ(pages->count(kVideoUnmuted, "Video Unmuted"), 1u);
  // Both videos end up unmuted, although only one message was posted.
  EXPECT_EQ(run("[...document.getElementsByTagName('video')].every(v => !v.muted)").value.asBoolean(), true);
  pages->messages.clear();
  run("[...document.getElementsByTagName('video')].forEach(v => v.pause()); undefined");
  // This variant posts once for each video it unmutes and plays, so two videos give two messages.
  runNamed(shorts_script::kUnmuteAndPlay);
  ASSERT_TRUE(waitForMessages(2));
  EXPECT_EQ(pages->count(kVideoUnmuted, "Video Unmuted"), 2u);
}

}  // namespace
}  // namespace lumora
