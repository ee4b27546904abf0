/*
 * Tests the trim screen: how its time labels are formatted, how loading sets up the player and the
 * range slider, how playback loops inside the chosen range, what a save does with and without a
 * movie, and what is left when the screen goes before its export ends. The fixture builds the
 * screen from the "Main" storyboard and presents it. Its helpers read labels, tap save through the
 * button's control event and wait for a presented alert. Most checks look at the log, the photo
 * library and the temporary folder.
 */
#include "video-editing/trim_vc.h"

#include <cmath>

#include "editor_test_util.h"
#include "platform/av/export_engine.h"
#include "platform/components/skeleton.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/storyboard.h"
#include "video-editing/editor_services.h"

namespace {

using editortest::EditorTest;
using lumora::TrimVC;
namespace fs = std::filesystem;

// Halves round away from zero (59.5 gives "01:00"), 3600 s is the first value shown with hours,
// and NaN or infinity give "--:--".
TEST(TrimTimeStringTest, RoundsHalvesAwayAndAddsHoursFromOneHourOn) {
  struct Case {
    double seconds;
    const char* text;
  };
  for (const Case& c : {Case{0, "00:00"}, Case{59.4, "00:59"}, Case{59.5, "01:00"}, Case{3599.4, "59:59"},
                        Case{3600, "01:00:00"}, Case{3725, "01:02:05"}, Case{NAN, "--:--"}, Case{INFINITY, "--:--"}}) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(lumora::trimTimeString(c.seconds), c.text);
  }
}

class TrimVCTest : public EditorTest {
 protected:
  std::shared_ptr<TrimVC> open(std::optional<fs::path> movie) {
    // EXPECT_TRUE rather than ASSERT_TRUE because gtest's ASSERT macros only work in functions
    // returning void; the storyboard instance has its label, button and player-view outlets
    // connected.
    auto vc = std::dynamic_pointer_cast<TrimVC>(ui::Storyboard::named("Main")->instantiateViewController("TrimVC"));
    EXPECT_TRUE(vc);
    if (movie) vc->videoURL = foundation::URL::fileURL(*movie);
    presentTool(vc, false);
    return vc;
  }

  // An empty optional text compares as "" instead of failing on value().
  static std::string text(const std::weak_ptr<ui::Label>& label) { return label.lock()->text().value_or(""); }

  // Sending touch-up-inside runs whatever action the storyboard wired to the button, as a real tap
  // would.
  void save(TrimVC& vc) { vc.btn_save.lock()->sendActions(ui::ControlEvent::kTouchUpInside); }

  // Returns null if nothing is presented before waitFor gives up or the presented controller is
  // not an alert, so callers assert on the result.
  std::shared_ptr<ui::AlertController> waitForAlert(TrimVC& vc) {
    waitFor([&] { return vc.presentedViewController() != nullptr; });
    return std::dynamic_pointer_cast<ui::AlertController>(vc.presentedViewController());
  }
};

TEST_F(TrimVCTest, LoadShowsTheWholeMovieDressesTheSliderAndPlays) {
  auto vc = open(clip("two.mp4", editortest::clipSettings(2)));
  EXPECT_EQ(text(vc->lbl_startTime), "00:00");
  EXPECT_EQ(text(vc->lbl_endTime), "/ 00:02");
  EXPECT_EQ(vc->startTime, 0);
  EXPECT_NEAR(vc->endTime, 2.0, 0.01);
  // Before any handle moves, the slider spans the whole movie.
  EXPECT_NEAR(vc->videoRangeSlider->duration(), vc->endTime, 1e-9);
  ASSERT_TRUE(vc->player);
  EXPECT_EQ(vc->player->timeControlStatus().get(), av::TimeControlStatus::Playing);
  auto host = vc->view_player.lock();
  EXPECT_EQ(lumora::playerLayerIn(*host), vc->playerLayer);
  EXPECT_EQ(vc->playerLayer->videoGravity, av::VideoGravity::ResizeAspectFill);
  EXPECT_EQ(vc->playerLayer->frame.width, host->bounds().size.width);

  auto timeView = vc->videoRangeSlider->startTimeView();
  EXPECT_EQ(timeView->marginLeft, 1);
  EXPECT_EQ(timeView->marginRight, 1);
  EXPECT_EQ(timeView->timeLabel()->textColor(), ui::Color::white());
  ASSERT_TRUE(components::skeletonOf(*timeView));
  EXPECT_EQ(components::skeletonOf(*timeView)->backgroundColor(), ui::Color::gray());
  const ui::Color accent = *ui::Color::named("AccentColor");
  // Reading pixel (0,0) checks that the slider images are tinted, not just that they exist.
  EXPECT_EQ(vc->videoRangeSlider->startIndicatorImage()->pixelColor(0, 0), accent);
  EXPECT_EQ(vc->videoRangeSlider->borderImage()->pixelColor(0, 0), accent);
  EXPECT_EQ(vc->videoRangeSlider->progressIndicatorImage()->pixelColor(0, 0), ui::Color::white());
}

TEST_F(TrimVCTest, PlaybackLoopsOverTheChosenRangeAndKeepsLoopingAtTheMovieEnd) {
  auto vc = open(clip("two.mp4", editortest::clipSettings(2)));
  // The whole movie: playback ends at 2 s, jumps back and plays on.
  env.fastForwardBy(2.05);
  EXPECT_EQ(vc->player->timeControlStatus().get(), av::TimeControlStatus::Playing);
  // After the end at 2 s the player is back near zero and still playing, so the loop seeks rather
  // than stops.
  EXPECT_LT(vc->player->currentTime().seconds(), 0.1);
  env.fastForwardBy(2.0);
  EXPECT_EQ(vc->player->timeControlStatus().get(), av::TimeControlStatus::Playing);

  // The user narrows the range: playback seeks to the new start at once, even for the end handle.
  vc->videoRangeSlider->slideStart(0.5);
  EXPECT_NEAR(vc->player->currentTime().seconds(), 0.5, 1e-6);
  env.fastForwardBy(0.3);
  vc->videoRangeSlider->slideEnd(1.0);
  // Playback moved on 0.3 s, yet moving the end handle seeks back to the range start, 0.5.
  EXPECT_NEAR(vc->player->currentTime().seconds(), 0.5, 1e-6);
  EXPECT_TRUE(env.log().contains("Start Time 0.5"));
  EXPECT_TRUE(env.log().contains("End Time 1.0"));
  EXPECT_EQ(text(vc->lbl_startTime), "00:01");  // 0.5 rounds away from zero
  // The end at 1.0 s rounds to "00:01".
  EXPECT_EQ(text(vc->lbl_endTime), "/ 00:01");

  // Never more than one tick past the end.
  for (int i = 0; i < 30; ++i) {
    env.fastForwardBy(0.05);
    const double t = vc->player->currentTime().seconds();
    // The lower bound shows each loop returns to the range start at 0.5, not to zero; with 0.05 s
    // ticks the upper bound allows one tick past the end at 1.0.
    EXPECT_GE(t, 0.5 - 1e-6);
    EXPECT_LE(t, 1.1 + 1e-6);
  }
  // The progress indicator follows the player to within 0.1 s.
  EXPECT_NEAR(vc->videoRangeSlider->progressPosition(), vc->player->currentTime().seconds(), 0.1);

  // Dragging the indicator is only logged.
  const double before = vc->player->currentTime().seconds();
  vc->videoRangeSlider->dragIndicator(0.75);
  EXPECT_TRUE(env.log().contains("position of indicator: 0.75"));
  // Exact equality holds because dragging the indicator does not seek.
  EXPECT_EQ(vc->player->currentTime().seconds(), before);

  // Leaving pauses and drops the observer; nothing loops any more.
  vc->dismiss(false);
  env.runUntilIdle();
  // Dismissing clears timeObserver, so no further loop seeks happen.
  EXPECT_FALSE(vc->timeObserver);
  EXPECT_EQ(vc->player->timeControlStatus().get(), av::TimeControlStatus::Paused);
}

TEST_F(TrimVCTest, WithoutAMovieNothingIsBuiltAndSaveOnlyLogs) {
  auto vc = open(std::nullopt);
  EXPECT_TRUE(env.log().contains("No video URL found"));
  EXPECT_FALSE(vc->player);
  // With no movie the end label still reads "/ 00:00", not "--:--".
  EXPECT_EQ(text(vc->lbl_endTime), "/ 00:00");
  save(*vc);
  env.runUntilIdle();
  EXPECT_TRUE(env.log().contains("Failed to export trimmed video"));
  vc->dismiss(false);  // the pause on leaving has nothing to pause
  env.runUntilIdle();
}

TEST_F(TrimVCTest, SavesTheChosenRangeIntoThePhotoLibrary) {
  auto vc = open(clip("two.mp4", editortest::clipSettings(2, true)));
  vc->videoRangeSlider->slideStart(0.5);
  vc->videoRangeSlider->slideEnd(1.5);
  save(*vc);
  save(*vc);  // while the export runs: ignored
  auto alert = waitForAlert(*vc);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Success");
  EXPECT_EQ(alert->message(), "Video saved successfully!");
  ASSERT_EQ(alert->actions().size(), 1u);
  EXPECT_EQ(alert->actions()[0]->title(), "OK");
  // Exactly one export log shows the second tap started no export.
  EXPECT_EQ(env.log().count("Trimmed video exported to: "), 1u);
  EXPECT_TRUE(env.log().contains("Trimmed video URL: "));
  // Once in the library the export goes: every save makes it anew.
  EXPECT_FALSE(fs::exists(tmp() / TrimVC::kExportFileName));
  // The ignored tap started nothing: no second export ends in a failure later.
  ASSERT_TRUE(env.runUntil([] { return av::detail::exportsInFlight() == 0; }, std::chrono::seconds(60)));
  env.runUntilIdle();
  EXPECT_FALSE(env.log().contains("Failed to export trimmed video"));
  EXPECT_FALSE(env.log().contains("Export failed"));

  ASSERT_EQ(library().size(), 1u);
  auto info = testing::inspectClip(library()[0]);
  ASSERT_TRUE(info);
  EXPECT_NEAR(info->videoDuration, 1.0, 0.15);
  EXPECT_TRUE(info->hasAudio);
  ASSERT_FALSE(info->frameIndices.empty());
  // The clip runs at 10 pictures per second, so the range 0.5 s to 1.5 s starts at picture 5 and
  // ends near 14.
  EXPECT_EQ(info->frameIndices.front(), 5);
  EXPECT_NEAR(info->frameIndices.back(), 14, 1);
  // Consecutive indices mean no picture is dropped or repeated.
  for (size_t i = 1; i < info->frameIndices.size(); ++i) EXPECT_EQ(info->frameIndices[i], info->frameIndices[i - 1] + 1);

  // A later save replaces the fixed-name export and adds one more asset.
  alert->tapAction("OK");
  // Waiting one transition lets the OK alert finish leaving, so the next alert can be presented.
  env.fastForwardBy(ui::kTransitionDuration);
  save(*vc);
  ASSERT_TRUE(waitForAlert(*vc));
  EXPECT_EQ(library().size(), 2u);
}

// Every failure ends in the "Error" alert with its cause: an export that could not start or failed
// is told as a failed save is.
TEST_F(TrimVCTest, FailuresEndInTheErrorAlertWithTheirCause) {
  struct Case {
    const char* name;
    bool corrupt;
    bool truncatedInput;
    bool deny;
    const char* cause;  // nullptr: any
    bool exportFailed;  // an unreadable file gets no export session at all
  };
  // corrupt: no export session, so the exact cause is known; truncated: the export starts and then
  // fails, logging "Export failed: "; denied: the export succeeds but the library refuses it.
  for (const Case& c : {Case{"corrupt", true, false, false, "Failed to create export session", false},
                        Case{"truncated", false, true, false, nullptr, true},
                        Case{"denied", false, false, true, nullptr, false}}) {
    SCOPED_TRACE(c.name);
    env.log().clear();
    // Authorization is set in every iteration so each case starts from a known status.
    photos::PhotoLibrary::setAuthorizationStatus(c.deny ? photos::AuthorizationStatus::Denied
                                                        : photos::AuthorizationStatus::Authorized);
    fs::path movie = c.corrupt ? junk(std::string(c.name) + ".mp4")
                     : c.truncatedInput ? truncated(std::string(c.name) + ".mp4")
                                        : clip(std::string(c.name) + ".mp4");
    auto vc = open(movie);
    save(*vc);
    auto alert = waitForAlert(*vc);
    // Idle first so that logs written after the alert are in place before the log checks.
    env.runUntilIdle();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Error");
    const std::string message = alert->message().value_or("");
    EXPECT_EQ(message.rfind("Failed to save video: ", 0), 0u) << message;
    if (c.cause) {
      EXPECT_EQ(message, std::string("Failed to save video: ") + c.cause);
    }
    EXPECT_EQ(env.log().contains("Export failed: "), c.exportFailed);
    EXPECT_TRUE(library().empty());
    EXPECT_FALSE(vc->isExporting());
    // Dismissing between cases lets the next open present a fresh screen.
    root_->dismiss(false);
    env.runUntilIdle();
  }
}

TEST_F(TrimVCTest, AScreenGoneBeforeTheExportEndsLeavesNoFileAndAddsNothing) {
  // Not presented, so the test's reference is the only one and the screen goes at once, its
  // export with it.
  auto vc =
      std::dynamic_pointer_cast<TrimVC>(ui::Storyboard::named("Main")->instantiateViewController("TrimVC"));
  vc->videoURL = foundation::URL::fileURL(clip("two.mp4", editortest::clipSettings(2)));
  // Loading the view sets up the player without presenting the screen.
  vc->loadViewIfNeeded();
  save(*vc);
  // This drops the only reference, so the screen is destroyed while its export runs.
  vc.reset();
  // The export of the destroyed screen is reported through the usual failure log.
  ASSERT_TRUE(waitFor([&] { return env.log().contains("Failed to export trimmed video"); }));
  env.runUntilIdle();
  EXPECT_FALSE(fs::exists(tmp() / TrimVC::kExportFileName));
  EXPECT_TRUE(library().empty());
}

}  // namespace
