/*
 * Exercises PlayerVC on the scripted web engine and the virtual clock. Each test opens the player
 * from a plain root screen, as the lists do. It then drives the page (navigation start, finish,
 * failure, script answers) and the clock, and checks labels, the seek bar, timers, the log and the
 * loopback server's requests. A script can be answered only after the clock has run far enough for
 * the player to evaluate it, which is why fastForwardBy comes before each answer(). The related
 * list is read from the global arrRelayed, and tests wait on it with runUntil because the replies
 * arrive from the server asynchronously.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "online-video/api/video_lists.h"
#include "online-video/player/open_player.h"
#include "online-video/player/player_scripts.h"
#include "online-video/player/player_vc.h"
#include "platform/ui/application.h"
#include "platform/ui/controller_hierarchy.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image.h"
#include "platform/web/bundled_script.h"
#include "platform/web/full_screen_player.h"
#include "platform/web/navigation.h"
#include "platform/web/scripted_engine.h"
#include "tests/online-video/player/player_fixture.h"

namespace lumora::test {
namespace {

using web::ScriptValue;
namespace script = player_script;

// Keeps the presenting root as a member, so it outlives open() and tests can check what it
// presents.
class PlayerVCTest : public ScreenTest {
 protected:
  // Opens the player for `video` the way the lists do and lets the clearing and the load run.
  std::shared_ptr<PlayerVC> open(const Video& video) {
    root = showRoot();
    openPlayer(root, video);
    settleTransition();
    // When the cast fails, the EXPECT is recorded but a null is still returned, so callers ASSERT
    // on the result.
    auto player = std::dynamic_pointer_cast<PlayerVC>(root->presentedViewController());
    EXPECT_TRUE(player);
    return player;
  }

  // Returns the symbol name of the play button's normal-state image, or "" when there is no image
  // or no symbol; tests compare it with "play.fill" and "pause.fill".
  std::string playImage(const PlayerVC& player) const {
    auto image = player.btn_play.lock()->image(ui::ControlStates::kNormal);
    return image ? image->symbolName().value_or("") : "";
  }

  std::shared_ptr<ui::ViewController> root;
};

TEST_F(PlayerVCTest, SetUpClearsSiteDataThenLoadsTheWatchPageAndShowsTheDetails) {
  // Seeds one website-data record for the site, so emptying the records shows that the player
  // cleared the data before loading.
  webEngine->records() = {{"video.test", {"WKWebsiteDataTypeCookies"}}};
  auto video = makeVideo("abc123");
  // The video has no length or publish time, so the label assertions below fix what those labels
  // show when the values are missing.
  video.lengthText.reset();
  video.publishedTimeText.reset();
  auto player = open(video);
  ASSERT_TRUE(player);
  EXPECT_TRUE(env.log().contains("✅ Cleared all web cookies & cache"));
  EXPECT_TRUE(webEngine->records().empty());
  ASSERT_EQ(page()->loads().size(), 1u);
  const auto& request = page()->loads()[0];
  EXPECT_EQ(request.url.absoluteString(), "https://video.test/watch?v=abc123");
  EXPECT_EQ(request.timeoutInterval, 60);
  EXPECT_EQ(request.cachePolicy, foundation::CachePolicy::useProtocolCachePolicy);
  const auto& config = page()->configuration();
  EXPECT_TRUE(config.allowsInlineMediaPlayback);
  EXPECT_FALSE(config.playbackNeedsUserAction());
  // No script message handlers are registered: the player reaches the page only through evaluated
  // scripts.
  EXPECT_TRUE(config.userContentController->handlerNames().empty());
  auto webView = player->webView;
  EXPECT_EQ(webView->superview(), player->playerView.lock());
  // The web view neither takes touches nor scrolls, so taps on the picture reach the player's own
  // views.
  EXPECT_FALSE(webView->isUserInteractionEnabled());
  EXPECT_FALSE(webView->scrollView()->isScrollEnabled);
  EXPECT_EQ(webView->frame(), player->playerView.lock()->bounds());

  EXPECT_EQ(player->top_of_bottomContainer.lock()->constant, 200);  // the reference screen has a notch
  EXPECT_EQ(player->lbl_currentTime.lock()->text(), "00:00");
  EXPECT_EQ(player->lbl_videoTitle.lock()->text(), "Video abc123");
  EXPECT_EQ(player->lbl_views.lock()->text(), "1.2K views");
  EXPECT_EQ(player->lbl_duration.lock()->text(), "/ 00:00");
  EXPECT_EQ(player->lbl_release.lock()->text(), " • ");
  EXPECT_EQ(player->img_thumb.lock()->image(), ui::Image::named("Placeholder"));
  EXPECT_TRUE(env.log().contains("🔍 Fetching related videos for ID: abc123"));
}

TEST_F(PlayerVCTest, FinishRunsAutoplayHidesTheLoaderStylesThePageThenProbesHalfASecondLater) {
  auto player = open(makeVideo("abc"));
  // A started navigation keeps the loader at alpha 1; only the finish hides it.
  page()->startProvisionalNavigation();
  env.runUntilIdle();
  EXPECT_EQ(player->view_loader.lock()->alpha(), 1);
  EXPECT_EQ(playImage(*player), "play.fill");

  const size_t before = page()->evaluationCount();
  // The finish evaluates exactly two scripts, in order: autoplay, then hide-elements.
  page()->finish();
  env.runUntilIdle();
  auto scripts = page()->evaluatedScripts();
  ASSERT_EQ(scripts.size(), before + 2);
  EXPECT_EQ(scripts[before], web::bundledScript(script::kAutoplay));
  EXPECT_EQ(scripts[before + 1], web::bundledScript(script::kHideElements));
  EXPECT_EQ(player->view_loader.lock()->alpha(), 0);
  // An empty answer to hide-elements is what produces the "CSS injected" log line.
  answer(script::kHideElements, {});
  env.runUntilIdle();
  EXPECT_TRUE(env.log().contains("CSS injected successfully to hide elements"));

  // The probe is scheduled after the finish: nothing has run at 0.49 s and one probe has run at
  // 0.50 s.
  env.fastForwardBy(0.49);
  EXPECT_EQ(evaluations(script::kDurationProbe), 0u);
  env.fastForwardBy(0.01);
  EXPECT_EQ(evaluations(script::kDurationProbe), 1u);

  // A committed navigation that fails shows the loader again; nothing hides it until a finish.
  page()->fail({"NSURLErrorDomain", -1005, "The network connection was lost."});
  env.runUntilIdle();
  EXPECT_EQ(player->view_loader.lock()->alpha(), 1);
}

TEST_F(PlayerVCTest, ProbeRepeatsUntilTheMetadataArrivesThenTheTickMirrorsThePage) {
  auto player = open(makeVideo("abc"));
  page()->finish();
  env.fastForwardBy(0.5);
  // A -2 answer makes the probe run again half a second later instead of ending.
  ASSERT_TRUE(answer(script::kDurationProbe, ScriptValue::number(-2)));
  env.fastForwardBy(0.5);
  ASSERT_TRUE(answer(script::kDurationProbe, ScriptValue::number(-2)));
  env.fastForwardBy(0.5);
  EXPECT_EQ(evaluations(script::kDurationProbe), 3u);  // at 0.5 s, 1.0 s and 1.5 s
  ASSERT_TRUE(answer(script::kDurationProbe, ScriptValue::number(4000.5)));
  env.runUntilIdle();
  EXPECT_FLOAT_EQ(player->slider.lock()->maximumValue(), 4000.5f);
  // A real duration becomes the seek bar's maximum and starts the repeating tick timer.
  ASSERT_TRUE(player->sliderUpdateTimer && player->sliderUpdateTimer->isValid());

  env.fastForwardBy(1.0);
  // Each one-second tick asks the page for its position and its playing state.
  ASSERT_TRUE(answer(script::kPosition, ScriptValue::number(3725.9)));
  ASSERT_TRUE(answer(script::kPlayingState, ScriptValue::boolean(true)));
  env.runUntilIdle();
  EXPECT_FLOAT_EQ(player->slider.lock()->value(), 3725.9f);
  // 3725.9 s is 1 h 2 min 5.9 s, shown as "01:02:05": an hours field appears past an hour, and the
  // fraction is dropped.
  EXPECT_EQ(player->lbl_currentTime.lock()->text(), "01:02:05");
  EXPECT_TRUE(player->isPlaying);
  EXPECT_EQ(playImage(*player), "pause.fill");

  // Paused: the position query answers -1 and nothing moves; the timer keeps ticking.
  env.fastForwardBy(1.0);
  ASSERT_TRUE(answer(script::kPosition, ScriptValue::number(-1)));
  ASSERT_TRUE(answer(script::kPlayingState, ScriptValue::boolean(false)));
  env.runUntilIdle();
  EXPECT_EQ(player->lbl_currentTime.lock()->text(), "01:02:05");
  EXPECT_EQ(playImage(*player), "play.fill");
  env.fastForwardBy(1.0);
  ASSERT_TRUE(answer(script::kPosition, ScriptValue::number(59.99)));
  env.runUntilIdle();
  // 59.99 shows as "00:59", so the seconds are truncated, not rounded.
  EXPECT_EQ(player->lbl_currentTime.lock()->text(), "00:59");
}

TEST_F(PlayerVCTest, PositionsThatAreNoNumberAreIgnoredAndSeeksAreWrittenInPlainDecimals) {
  auto player = open(makeVideo("abc"));
  page()->finish();
  env.fastForwardBy(0.5);
  // A duration of 200000 s leaves room on the seek bar for every value written below.
  ASSERT_TRUE(answer(script::kDurationProbe, ScriptValue::number(200000)));
  env.runUntilIdle();
  env.fastForwardBy(1.0);
  ASSERT_TRUE(answer(script::kPosition, ScriptValue::number(12)));
  env.runUntilIdle();
  // NaN, both infinities and 1e300 are not usable positions: the label and the slider keep the
  // last good value of 12.
  for (double odd : std::initializer_list<double>{NAN, INFINITY, -INFINITY, 1e300}) {
    SCOPED_TRACE(odd);
    env.fastForwardBy(1.0);
    ASSERT_TRUE(answer(script::kPosition, ScriptValue::number(odd)));
    env.runUntilIdle();
    EXPECT_EQ(player->lbl_currentTime.lock()->text(), "00:12");
    EXPECT_FLOAT_EQ(player->slider.lock()->value(), 12.0f);
  }

  struct Case {
    float value;
    const char* written;
  };
  // Seeks are written in plain decimal with at least one fractional digit: 100000 becomes
  // "100000.0" and 3 becomes "3.0", never an exponent such as "1e+05".
  for (const Case& c : {Case{100000, "100000.0"}, Case{123456.5f, "123456.5"}, Case{12.5f, "12.5"}, Case{3, "3.0"},
                        Case{0.25f, "0.25"}}) {
    auto slider = player->slider.lock();
    slider->setValue(c.value);
    player->action_sliderValueChanged(*slider);
    // The seek is the most recently evaluated script.
    const std::string sent = page()->evaluatedScripts().back();
    EXPECT_NE(sent.find(c.written), std::string::npos) << sent;
    EXPECT_EQ(sent.find("e+"), std::string::npos) << sent;
  }
}

TEST_F(PlayerVCTest, ProbeEndsOnNoVideoErrorsAndNonNumbersAndALiveStreamKeepsTheSeekBarFinite) {
  struct Case {
    const char* name;
    std::optional<ScriptValue> answer;  // nothing: an error
    const char* log;
    bool ticks;
  };
  const Case cases[] = {
      {"no video", ScriptValue::number(-1), "⚠️ No video found on the page", false},
      {"error", std::nullopt, "JavaScript Error: boom", false},
      {"text", ScriptValue::text("x"), nullptr, false},
      // The seek bar keeps its finite maximum; the position still ticks.
      {"live stream", ScriptValue::number(INFINITY), nullptr, true},
      // Beyond a float's range: as long as a live stream for the seek bar, never 0…inf.
      {"longer than the seek bar can hold", ScriptValue::number(1e300), nullptr, true},
  };
  // Each case opens a fresh player and answers its first probe, then lets 3 s pass; exactly one
  // probe evaluation means the answer ended the probing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the log makes each case's log count its own.
    env.log().clear();
    auto player = open(makeVideo("abc"));
    page()->finish();
    env.fastForwardBy(0.5);
    if (c.answer) {
      ASSERT_TRUE(answer(script::kDurationProbe, *c.answer));
    } else {
      ASSERT_TRUE(answerError(script::kDurationProbe, "boom"));
    }
    env.fastForwardBy(3.0);
    EXPECT_EQ(evaluations(script::kDurationProbe), 1u);
    if (c.log) {
      EXPECT_EQ(env.log().count(c.log), 1u);
    }
    // The maximum stays finite for every case, including INFINITY and 1e300, which is beyond a
    // float's range.
    EXPECT_TRUE(std::isfinite(player->slider.lock()->maximumValue()));
    // ticks says whether the answer started the tick timer.
    EXPECT_EQ(player->sliderUpdateTimer != nullptr, c.ticks);
    // The player is closed before the next case opens another one.
    player->action_dismiss();
    settleTransition();
  }
}

// A page whose browser has died fails every script twice a second: the first failure is logged,
// the rest are counted and told in one line when the screen closes.
TEST_F(PlayerVCTest, ADeadPageIsLoggedOnceAndItsLaterFailuresCounted) {
  auto player = open(makeVideo("abc"));
  page()->finish();
  env.fastForwardBy(0.5);
  ASSERT_TRUE(answer(script::kDurationProbe, ScriptValue::number(100)));
  env.runUntilIdle();
  ASSERT_TRUE(player->sliderUpdateTimer);
  // From here on, every script the page is asked to run fails with the process-terminated error.
  page()->setResponder([](const std::string&) {
    return web::ScriptedPage::Answer{
        {}, core::Error{web::kWKErrorDomain, web::kWKErrorWebContentProcessTerminated, "The web content process terminated"}};
  });
  env.log().clear();
  // 30 ticks at two queries each make 60 failures: the first is logged, and the other 59 are what
  // the closing line reports.
  env.fastForwardBy(30.0);  // two queries a tick
  EXPECT_EQ(env.log().count("JavaScript Error: The web content process terminated"), 1u);
  // Other errors are still logged each time.
  page()->setResponder(nullptr);
  for (int i = 0; i < 2; ++i) {
    player->togglePlayPause();
    ASSERT_TRUE(answerError(script::kToggle, "boom"));
    env.runUntilIdle();
  }
  EXPECT_EQ(env.log().count("JavaScript Error: boom"), 2u);
  player->action_dismiss();
  settleTransition();
  // The count is reported only when the screen closes, so it is checked after the dismissal.
  EXPECT_TRUE(env.log().contains("Ignored 59 more script errors: The web content process terminated"))
      << ::testing::PrintToString(env.log().lines());
}

TEST_F(PlayerVCTest, OverlayFadesOutFiveSecondsAfterTheLastTap) {
  auto player = open(makeVideo("abc"));
  auto overlay = player->view_control.lock();
  EXPECT_EQ(overlay->alpha(), 1);
  // A finger on the picture, clear of the controls, through the window's hit test.
  auto picture = player->playerView.lock();
  auto root = picture->rootView();
  // The point (60, 100) in the picture's own coordinates is converted to window coordinates, so
  // the tap goes through hit testing from the root view.
  const ui::Point onPicture = picture->convert(ui::Point{60, 100}, nullptr);
  for (int tap = 0; tap < 3; ++tap) {
    // Taps land at 2 s, 4 s and 6 s, and each one restarts the fade, so only the last tap decides
    // when the overlay hides.
    env.fastForwardBy(2.0);
    auto hit = ui::tap(root, onPicture);
    ASSERT_TRUE(hit && (hit == picture || hit->isDescendant(*picture))) << (hit ? hit->className() + " " + hit->outletName() : "nothing");
  }
  // Tapping the picture toggles nothing on the page.
  EXPECT_EQ(evaluations(script::kToggle), 0u);
  // 4.9 s after the last tap the overlay is still shown; at 5.0 s it is hidden.
  env.fastForwardBy(4.9);
  EXPECT_EQ(overlay->alpha(), 1);
  env.fastForwardBy(0.1);
  EXPECT_EQ(overlay->alpha(), 0);
}

TEST_F(PlayerVCTest, PlayPauseSeekAndFullScreenRunTheirScripts) {
  auto player = open(makeVideo("abc"));
  player->action_play();
  ASSERT_TRUE(answer(script::kToggle, ScriptValue::text("paused")));
  env.runUntilIdle();
  EXPECT_FALSE(player->isPlaying);
  EXPECT_EQ(playImage(*player), "play.fill");
  player->action_play();
  ASSERT_TRUE(answer(script::kToggle, ScriptValue::text("playing")));
  env.runUntilIdle();
  EXPECT_TRUE(player->isPlaying);
  EXPECT_EQ(playImage(*player), "pause.fill");
  player->action_play();
  // "no-video" also leaves isPlaying false, like "paused".
  ASSERT_TRUE(answer(script::kToggle, ScriptValue::text("no-video")));
  env.runUntilIdle();
  EXPECT_FALSE(player->isPlaying);

  auto slider = player->slider.lock();
  slider->setMaximumValue(100);
  slider->setValue(75.25f);
  player->action_sliderValueChanged(*slider);
  // The full seek script, with 75.25 written unchanged.
  EXPECT_EQ(page()->evaluatedScripts().back(),
            "(function() {\n    var video = document.querySelector('video');\n    if (video) {\n"
            "        video.currentTime = 75.25;\n    }\n})();");
  slider->setValue(3);
  player->action_sliderValueChanged(*slider);
  // The whole number 3 is written as "3.0".
  EXPECT_NE(page()->evaluatedScripts().back().find("video.currentTime = 3.0;"), std::string::npos);

  player->action_fullScreen();
  EXPECT_EQ(page()->evaluatedScripts().back(), web::bundledScript(script::kFullScreen));
}

TEST_F(PlayerVCTest, RelatedVideosSkipRowsWithoutLengthAndRetryOnceWhenEmpty) {
  std::vector<Video> six;
  // Six videos r0 to r5, where i % 3 != 0 gives a length to r1, r2, r4 and r5 only. r0 and r3 are
  // skipped, which makes 4 rows and 2 skip log lines. Only r1 has a channel.
  for (int i = 0; i < 6; ++i) six.push_back(makeVideo("r" + std::to_string(i), i % 3 != 0, i == 1));
  server.reply("GET", "/video/related?id=full", testing::ScriptedReply::json(relatedReply(six)));
  // Answers the channel lookup for r1 with an avatar that has no thumbnails.
  server.reply("GET", "/channel", testing::ScriptedReply::json(R"({"avatar":{"thumbnails":[]}})"));
  auto player = open(makeVideo("full"));
  ASSERT_TRUE(env.runUntil([] { return arrRelayed.size() == 4; }));
  env.runUntilIdle();
  // 4 rows give a height of 1000, that is 250 per row; the other tests use the same ratio (1 row
  // 250, 2 rows 500, 3 rows 750).
  EXPECT_EQ(player->height_of_table.lock()->constant, 1000);
  EXPECT_EQ(player->table_related.lock()->numberOfRows(0), 4);
  // The rows can all be scrolled to: the scroll view's content ends with the table.
  player->view()->layoutIfNeeded();
  auto table = player->table_related.lock();
  auto scroll = player->scrollView.lock();
  EXPECT_EQ(scroll->contentSize().height, table->convert(table->bounds(), scroll.get()).maxY());
  // With no ad in it, the slot above the list takes no room.
  ASSERT_TRUE(player->native.lock()->isHidden());
  // With the ad slot hidden, the table starts 80 points into the scroll content.
  EXPECT_EQ(table->convert(table->bounds(), scroll.get()).minY(), 80);
  EXPECT_EQ(table->frame().height(), 1000);
  EXPECT_EQ(env.log().count("⚠️ Skipping video without lengthText: "), 2u);

  // An empty reply: one retry after 2 s, then no more.
  env.log().clear();
  // "empty" has no scripted reply, so it gets the fixture's empty fallback list.
  player->loadVideo(makeVideo("empty"));
  ASSERT_TRUE(env.runUntil([&] { return env.log().contains("🔄 Retrying fetchRelated after 2 seconds (remaining attempts: 0)"); }));
  EXPECT_EQ(arrRelayed.size(), 0u);
  EXPECT_EQ(player->height_of_table.lock()->constant, 0);
  auto asked = [&] {
    size_t n = 0;
    for (const auto& r : server.requests()) n += r.path == "/video/related" && r.query == "id=empty";
    return n;
  };
  EXPECT_EQ(asked(), 1u);
  // The retry is asked at 2.0 s and not before.
  env.fastForwardBy(1.9);
  EXPECT_EQ(asked(), 1u);
  env.fastForwardBy(0.1);
  // Two empty updates: the first reply and the retry's reply.
  ASSERT_TRUE(env.runUntil([&] { return env.log().count("✅ Updating arrRelayed with 0 videos") == 2; }));
  env.fastForwardBy(5.0);
  // Five seconds later there are still only 2 requests, because with 0 attempts remaining there is
  // no further retry.
  EXPECT_EQ(asked(), 2u);
}

TEST_F(PlayerVCTest, AReplyForAnEarlierVideoIsDropped) {
  // The server, which outlives this body, asks this while it holds the reply.
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto slow = testing::ScriptedReply::json(relatedReply({makeVideo("old1"), makeVideo("old2")}));
  slow.holdUntil = [release] { return release->load(); };
  server.reply("GET", "/video/related?id=first", slow);
  server.reply("GET", "/video/related?id=second", testing::ScriptedReply::json(relatedReply({makeVideo("new")})));
  auto player = open(makeVideo("first"));
  player->loadVideo(makeVideo("second"));
  // The second video's reply arrives first, while the first video's reply is still held.
  ASSERT_TRUE(env.runUntil([] { return arrRelayed.size() == 1; }));
  *release = true;
  ASSERT_TRUE(server.waitForRequests(2));
  // Gives the released reply 300 ms to arrive and be dropped before the list is checked.
  env.runUntil([] { return false; }, std::chrono::milliseconds(300));
  ASSERT_EQ(arrRelayed.size(), 1u);
  EXPECT_EQ(arrRelayed.get()[0].video.videoId, "new");
}

TEST_F(PlayerVCTest, PickingARelatedRowPlaysItInTheSameScreen) {
  server.reply("GET", "/video/related?id=abc",
               testing::ScriptedReply::json(relatedReply({makeVideo("r1"), makeVideo("r2")})));
  auto player = open(makeVideo("abc"));
  ASSERT_TRUE(env.runUntil([] { return arrRelayed.size() == 2; }));
  auto scroll = player->scrollView.lock();
  // The page is scrolled down, and the pick returns it to the top at once.
  scroll->setContentOffset({0, 400});
  auto webView = player->webView;
  player->didSelectRow(*player->table_related.lock(), {0, 1});
  EXPECT_EQ(scroll->contentOffset().y, 0);
  settleTransition();
  // The picked video loads in the same web view.
  EXPECT_EQ(player->webView, webView);
  ASSERT_EQ(page()->loads().size(), 2u);
  EXPECT_EQ(page()->loads()[1].url.absoluteString(), "https://video.test/watch?v=r2");
  EXPECT_EQ(player->lbl_videoTitle.lock()->text(), "Video r2");
  // A pick clears the website data again, so the clearing log line appears twice.
  EXPECT_EQ(env.log().count("✅ Cleared all web cookies & cache"), 2u);
  // A row past the list does nothing.
  player->didSelectRow(*player->table_related.lock(), {0, 7});
  settleTransition();
  // An out-of-range row leaves the page with only its two loads.
  EXPECT_EQ(page()->loads().size(), 2u);
}

TEST_F(PlayerVCTest, DisappearingEmptiesTheListAndTheTableWithIt) {
  server.reply("GET", "/video/related?id=abc", testing::ScriptedReply::json(relatedReply({makeVideo("r1")})));
  auto player = open(makeVideo("abc"));
  ASSERT_TRUE(env.runUntil([] { return arrRelayed.size() == 1; }));
  auto table = player->table_related.lock();
  player->action_dismiss();
  settleTransition();
  EXPECT_TRUE(arrRelayed.empty());
  EXPECT_EQ(table->numberOfRows(0), 0);
  // A row the table still asks for after the list emptied is an empty cell.
  player->cellForRow(*table, {0, 0});
}

// A screen over the player (the app-open ad, the no-internet screen) takes the related list with
// it; when the player shows again it asks for the list anew, and the table's height follows the
// rows throughout. The first appearance and a closed screen ask nothing more.
TEST_F(PlayerVCTest, ShowingAgainAfterBeingCoveredAsksForTheRelatedListAgain) {
  server.reply("GET", "/video/related?id=abc",
               testing::ScriptedReply::json(relatedReply({makeVideo("r1"), makeVideo("r2")})));
  auto player = open(makeVideo("abc"));
  ASSERT_TRUE(env.runUntil([] { return arrRelayed.size() == 2; }));
  // Counted as the screen asks, so a request that would still be on its way counts too.
  auto asked = [&] { return env.log().count("🔍 Fetching related videos for ID: abc"); };
  auto served = [&] {
    size_t n = 0;
    for (const auto& r : server.requests()) n += r.path == "/video/related" && r.query == "id=abc";
    return n;
  };
  auto table = player->table_related.lock();
  auto height = player->height_of_table.lock();
  // A plain full-screen screen presented without animation, which makes the player disappear.
  auto cover = [&] {
    auto screen = std::make_shared<ui::ViewController>();
    screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    player->present(screen, false);
    settleTransition();
    return screen;
  };
  // Five idle seconds after the first appearance still give only one request.
  env.fastForwardBy(5.0);
  EXPECT_EQ(asked(), 1u);

  auto over = cover();
  EXPECT_EQ(player->appearanceState(), ui::ViewController::AppearanceState::Disappeared);
  EXPECT_TRUE(arrRelayed.empty());
  EXPECT_EQ(table->numberOfRows(0), 0);
  // The height constraint follows the emptied list down to 0.
  EXPECT_EQ(height->constant, 0);
  player->view()->layoutIfNeeded();
  EXPECT_EQ(table->frame().height(), 0);
  EXPECT_EQ(asked(), 1u);

  // Back again: the same request as a load, with the list as the service now has it.
  server.reply(
      "GET", "/video/related?id=abc",
      testing::ScriptedReply::json(relatedReply({makeVideo("r1"), makeVideo("r2"), makeVideo("r3")})));
  over->dismiss(false);
  settleTransition();
  EXPECT_EQ(height->constant, 0);  // until the reply
  ASSERT_TRUE(env.runUntil([] { return arrRelayed.size() == 3; }));
  env.runUntilIdle();
  EXPECT_EQ(asked(), 2u);
  EXPECT_EQ(served(), 2u);
  EXPECT_EQ(table->numberOfRows(0), 3);
  // 3 rows give 750.
  EXPECT_EQ(height->constant, 750);
  player->view()->layoutIfNeeded();
  EXPECT_EQ(table->frame().height(), 750);

  // An empty list on return is retried once, as after a load.
  server.reply("GET", "/video/related?id=abc", testing::ScriptedReply::json(R"({"contents":[]})"));
  // An empty reply on return leads to the reply plus one retry, so the count goes from 2 to 4.
  cover()->dismiss(false);
  settleTransition();
  ASSERT_TRUE(env.runUntil(
      [&] { return env.log().contains("🔄 Retrying fetchRelated after 2 seconds (remaining attempts: 0)"); }));
  env.fastForwardBy(2.0);
  ASSERT_TRUE(env.runUntil([&] { return env.log().count("✅ Updating arrRelayed with 0 videos") == 2; }));
  env.fastForwardBy(5.0);
  EXPECT_EQ(asked(), 4u);
  EXPECT_EQ(served(), 4u);

  // Closed for good: nothing is asked any more.
  player->action_dismiss();
  settleTransition();
  env.fastForwardBy(5.0);
  // After the dismissal, five idle seconds add no request.
  EXPECT_EQ(asked(), 4u);
  EXPECT_TRUE(arrRelayed.empty());
}

// The list asked for on return is the shown video's: a video played meanwhile wins over the
// replies still on their way for the one before, the first load's and the return's alike.
TEST_F(PlayerVCTest, RepliesForTheVideoBeforeAPickDoNotOverwriteTheList) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto slow = testing::ScriptedReply::json(relatedReply({makeVideo("old1"), makeVideo("old2")}));
  slow.holdUntil = [release] { return release->load(); };
  server.reply("GET", "/video/related?id=first", slow);
  server.reply("GET", "/video/related?id=second",
               testing::ScriptedReply::json(relatedReply({makeVideo("new")})));
  auto player = open(makeVideo("first"));
  auto over = std::make_shared<ui::ViewController>();
  over->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  // Covering and uncovering sends a second request for "first", which is held like the first one.
  player->present(over, false);
  settleTransition();
  over->dismiss(false);
  settleTransition();
  // Both held "first" requests have reached the server before the pick.
  ASSERT_TRUE(server.waitForRequests(2));
  player->loadVideo(makeVideo("second"));
  ASSERT_TRUE(env.runUntil([] { return arrRelayed.size() == 1; }));
  *release = true;
  // The third request is the one for "second".
  ASSERT_TRUE(server.waitForRequests(3));
  env.runUntil([] { return false; }, std::chrono::milliseconds(300));
  ASSERT_EQ(arrRelayed.size(), 1u);
  EXPECT_EQ(arrRelayed.get()[0].video.videoId, "new");
  // One row gives 250.
  EXPECT_EQ(player->height_of_table.lock()->constant, 250);
}

// The system player shows in a window of its own: the screen under it keeps its rows, its place in
// the list, its position and its controls, and hears nothing of it.
TEST_F(PlayerVCTest, FullScreenAndBackKeepsTheRelatedRowsPositionAndControls) {
  server.reply("GET", "/video/related?id=abc",
               testing::ScriptedReply::json(relatedReply({makeVideo("r1"), makeVideo("r2")})));
  auto player = open(makeVideo("abc"));
  ASSERT_TRUE(env.runUntil([] { return arrRelayed.size() == 2; }));
  page()->finish();
  env.fastForwardBy(0.5);
  ASSERT_TRUE(answer(script::kDurationProbe, ScriptValue::number(300)));
  env.fastForwardBy(1.0);
  ASSERT_TRUE(answer(script::kPosition, ScriptValue::number(42)));
  ASSERT_TRUE(answer(script::kPlayingState, ScriptValue::boolean(true)));
  env.runUntilIdle();
  auto scroll = player->scrollView.lock();
  scroll->setContentOffset({0, 400});
  auto webView = player->webView;
  const auto playerView = player->playerView.lock();
  const auto frame = webView->frame();
  const auto controlsAlpha = player->view_control.lock()->alpha();

  player->action_fullScreen();
  // The page reports full screen; the web view then moves into the full-screen player's view,
  // which sits in its own window above the app window.
  page()->setFullScreen(true);
  env.fastForwardBy(1);
  auto full = std::dynamic_pointer_cast<web::FullScreenPlayer>(ui::topMostViewController());
  ASSERT_TRUE(full);
  ASSERT_TRUE(full->window());
  EXPECT_NE(full->window(), window);
  EXPECT_TRUE(full->window()->isKeyWindow());
  EXPECT_EQ(ui::Application::shared().frontWindow(), full->window());
  EXPECT_GT(full->window()->windowLevel(), window->windowLevel());
  EXPECT_EQ(webView->superview(), full->view());
  // The player stays presented by the root, presents nothing itself and stays Appeared, so its
  // list survives.
  EXPECT_EQ(root->presentedViewController(), player);
  EXPECT_EQ(player->presentedViewController(), nullptr);
  EXPECT_EQ(player->appearanceState(), ui::ViewController::AppearanceState::Appeared);
  EXPECT_EQ(arrRelayed.size(), 2u);

  full->done();
  env.fastForwardBy(1);
  // Done sends "exitFullScreen" to the page, and the web view goes back into the player view with
  // its frame unchanged.
  EXPECT_EQ(page()->input().back(), "exitFullScreen");
  EXPECT_FALSE(webView->isFullScreen());
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_EQ(ui::Application::shared().frontWindow(), window);
  EXPECT_EQ(ui::topMostViewController(), player);
  EXPECT_EQ(player->appearanceState(), ui::ViewController::AppearanceState::Appeared);
  EXPECT_EQ(webView->superview(), playerView);
  EXPECT_EQ(webView->frame(), frame);
  EXPECT_EQ(arrRelayed.size(), 2u);
  EXPECT_EQ(player->table_related.lock()->numberOfRows(0), 2);
  EXPECT_EQ(player->height_of_table.lock()->constant, 500);
  EXPECT_EQ(scroll->contentOffset().y, 400);
  EXPECT_FLOAT_EQ(player->slider.lock()->value(), 42);
  EXPECT_EQ(player->lbl_currentTime.lock()->text(), "00:42");
  EXPECT_TRUE(player->isPlaying);
  EXPECT_EQ(player->view_control.lock()->alpha(), controlsAlpha);
  // The tick still mirrors the page.
  env.fastForwardBy(1.0);
  ASSERT_TRUE(answer(script::kPosition, ScriptValue::number(44)));
  env.runUntilIdle();
  EXPECT_EQ(player->lbl_currentTime.lock()->text(), "00:44");
}

TEST_F(PlayerVCTest, ClosingMidLoadStopsEverythingAndReleasesTheScreen) {
  std::weak_ptr<PlayerVC> weak;
  std::shared_ptr<web::ScriptedPage> openedPage;
  {
    auto player = open(makeVideo("abc"));
    weak = player;
    openedPage = page();
    page()->finish();
    env.fastForwardBy(0.5);
    answer(script::kDurationProbe, ScriptValue::number(-2));  // a probe is waiting
    env.runUntilIdle();
    player->action_dismiss();
  }
  settleTransition();
  // Closing the screen closes its page.
  EXPECT_TRUE(openedPage->isClosed());
  const size_t evaluated = openedPage->evaluationCount();
  env.fastForwardBy(10.0);
  EXPECT_EQ(openedPage->evaluationCount(), evaluated);  // no probe, tick or retry after closing
  // Letting go of the root and the window's root leaves nothing to hold the player; the expired
  // weak pointer and the zero pending tasks show that no timer or callback kept it alive.
  root.reset();
  window->setRootViewController(nullptr);
  env.runUntilIdle();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(env.pendingTaskCount(), 0u);
}

}  // namespace
}  // namespace lumora::test
