// The mute tool (its slide-to-mute control, the observed preview it shares with the rotate tool,
// the picture-only save) and the rotate and mirror tool.
#include <cmath>

#include "editor_test_util.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/gesture_recognizer.h"
#include "video-editing/editor_services.h"
#include "video-editing/mute_video_vc.h"
#include "video-editing/rotate_vc.h"

namespace {

using editortest::EditorTest;
using lumora::MuteVideoVC;
using lumora::RotateVC;
using lumora::SlideToMute;
namespace fs = std::filesystem;

std::string symbolOf(const ui::ImagePtr& image) { return image && image->symbolName() ? *image->symbolName() : ""; }

void expectNear(const av::AffineTransform& a, const av::AffineTransform& b) {
  EXPECT_NEAR(a.a, b.a, 1e-3);
  EXPECT_NEAR(a.b, b.b, 1e-3);
  EXPECT_NEAR(a.c, b.c, 1e-3);
  EXPECT_NEAR(a.d, b.d, 1e-3);
  EXPECT_NEAR(a.tx, b.tx, 1e-3);
  EXPECT_NEAR(a.ty, b.ty, 1e-3);
}

TEST(FormatTimeTest, MinutesAreNotWrappedAndOddTimesReadZero) {
  struct Case {
    av::Time time;
    const char* text;
  };
  for (const Case& c : {Case{av::Time::zero(), "00:00"}, Case{av::Time(599, 10), "00:59"}, Case{av::Time(4505, 1), "75:05"},
                        Case{av::Time::indefinite(), "00:00"}, Case{av::Time::invalid(), "00:00"},
                        Case{av::Time(-3, 1), "00:00"}, Case{av::Time(1, 1000000000), "00:00"}}) {
    EXPECT_EQ(lumora::formatTime(c.time), c.text);
  }
}

TEST(SlideToMuteTest, ProgressAndThumbPlacementAreGuarded) {
  struct Case {
    double start, translation, low, high;
    std::optional<double> centre;
    double progress;
  };
  const double nan = std::nan("");
  for (const Case& c : {Case{25, 0, 25, 325, 25, 0}, Case{25, 180, 25, 325, 205, 0.6}, Case{25, 1000, 25, 325, 325, 1},
                        Case{25, -40, 25, 325, 25, 0}, Case{25, 10, 25, 25, std::nullopt, 0},  // no room to slide
                        Case{25, 10, 25, 10, std::nullopt, 0},  // a track shorter than the thumb
                        Case{25, nan, 25, 325, std::nullopt, 0}, Case{nan, 5, 25, 325, std::nullopt, 0}}) {
    auto centre = SlideToMute::centerFor(c.start, c.translation, c.low, c.high);
    EXPECT_EQ(centre.has_value(), c.centre.has_value());
    if (centre && c.centre) {
      EXPECT_DOUBLE_EQ(*centre, *c.centre);
    }
    EXPECT_NEAR(SlideToMute::progress(centre.value_or(c.start), c.low, c.high), c.progress, 1e-12);
  }
}

class MuteVideoVCTest : public EditorTest {
 protected:
  std::shared_ptr<MuteVideoVC> open(std::optional<fs::path> movie) {
    auto vc = std::make_shared<MuteVideoVC>();
    if (movie) vc->videoURL = foundation::URL::fileURL(*movie);
    presentTool(vc, true);
    return vc;
  }
  // Drags the thumb by `fraction` of its run, recording whether the player was muted at each move.
  std::vector<bool> drag(MuteVideoVC& vc, double fraction) {
    std::vector<bool> muted;
    auto token = std::make_shared<int>(0);
    vc.panGestureRecognizer->addTarget(token, "record", [&](ui::GestureRecognizer& r) {
      if (r.state() == ui::GestureRecognizer::State::Changed) muted.push_back(vc.player && vc.player->isMuted());
    });
    const double run = vc.view_slider.lock()->bounds().size.width - SlideToMute::kThumbSize;
    const ui::Point centre{25, 25};
    vc.panGestureRecognizer->drag(centre, {centre.x + run * fraction, centre.y}, 4);
    return muted;
  }
  static void save(MuteVideoVC& vc) { vc.action_save(); }
  std::shared_ptr<ui::AlertController> alert(ui::ViewController& vc) {
    return std::dynamic_pointer_cast<ui::AlertController>(vc.presentedViewController());
  }
};

TEST_F(MuteVideoVCTest, TheControlMutesPastTheMiddleAndSnapsFromSeventyPercent) {
  auto vc = open(clip("movie.mp4", editortest::clipSettings(1, true)));
  const double high = vc->view_slider.lock()->bounds().size.width - 25;
  EXPECT_DOUBLE_EQ(vc->thumbInitialCenterX, 25);
  EXPECT_EQ(vc->slideLabel->text(), std::optional<std::string>("Slide to mute"));

  // 60 %: muted while past the middle, back to the start and unmuted on release.
  auto during = drag(*vc, 0.6);
  EXPECT_EQ(during, (std::vector<bool>{false, false, false, true}));  // 15, 30, 45, 60 %
  EXPECT_DOUBLE_EQ(vc->thumbView->center().x, 25);
  EXPECT_FALSE(vc->player->isMuted());
  EXPECT_EQ(symbolOf(vc->imageView->image()), "speaker.wave.2.fill");
  EXPECT_EQ(vc->slideLabel->alpha(), 1);
  save(*vc);
  ASSERT_TRUE(alert(*vc));
  EXPECT_EQ(alert(*vc)->title(), std::optional<std::string>("Video Not Muted"));
  EXPECT_EQ(alert(*vc)->message(), std::optional<std::string>("Please mute the video before saving."));
  alert(*vc)->tapAction("OK");
  env.fastForwardBy(ui::kTransitionDuration);

  // 80 %: snaps to the end and stays muted; the line comes when the 0.2 s snap ends.
  env.log().clear();
  drag(*vc, 0.8);
  EXPECT_DOUBLE_EQ(vc->thumbView->center().x, high);
  EXPECT_DOUBLE_EQ(vc->thumbInitialCenterX, high);
  EXPECT_TRUE(vc->player->isMuted());
  EXPECT_EQ(vc->slideLabel->alpha(), 0);
  EXPECT_EQ(symbolOf(vc->imageView->image()), "speaker.slash.fill");
  env.fastForwardBy(0.19);
  EXPECT_FALSE(env.log().contains("Slide to mute completed"));
  env.fastForwardBy(0.02);
  EXPECT_TRUE(env.log().contains("Slide to mute completed"));

  // A later drag starts where the thumb rests; back below the middle unmutes again.
  drag(*vc, -0.8);
  EXPECT_DOUBLE_EQ(vc->thumbView->center().x, 25);
  EXPECT_FALSE(vc->player->isMuted());
}

TEST_F(MuteVideoVCTest, ThePreviewFollowsThePlayerAndRestartsFromTheEnd) {
  auto vc = open(clip("movie.mp4"));
  auto play = vc->btn_play.lock();
  EXPECT_EQ(vc->playerLayer->videoGravity, av::VideoGravity::ResizeAspect);
  EXPECT_EQ(symbolOf(play->image(ui::ControlStates::kNormal)), "pause.fill");
  env.fastForwardBy(0.5);
  EXPECT_EQ(vc->lbl_duration.lock()->text(), std::optional<std::string>("00:00 / 00:01"));
  env.fastForwardBy(0.6);
  EXPECT_EQ(symbolOf(play->image(ui::ControlStates::kNormal)), "play.fill");
  vc->action_player();  // at the end: from the start again
  env.runUntilIdle();
  EXPECT_LT(vc->player->currentTime().seconds(), 0.01);
  EXPECT_EQ(symbolOf(play->image(ui::ControlStates::kNormal)), "pause.fill");
  vc->action_player();
  EXPECT_EQ(symbolOf(play->image(ui::ControlStates::kNormal)), "play.fill");
  EXPECT_EQ(vc->player->rate(), 0);
}

TEST_F(MuteVideoVCTest, SavesThePictureOnlyWithItsOrientationAndIgnoresASecondTap) {
  auto vc = open(clip("portrait.mp4", editortest::clipSettings(1, true, editortest::kPortrait)));
  drag(*vc, 1);
  ASSERT_TRUE(vc->player->isMuted());
  save(*vc);
  save(*vc);  // while the export runs: ignored
  ASSERT_TRUE(waitFor([&] { return alert(*vc) != nullptr; }));
  EXPECT_EQ(alert(*vc)->title(), std::optional<std::string>("Saved!"));
  EXPECT_EQ(alert(*vc)->message(), std::optional<std::string>("The muted video has been saved to your Photos."));
  EXPECT_FALSE(vc->isSaving());
  EXPECT_EQ(filesIn(tmp(), "mutedVideo_"), 0u);  // once in the library the export goes
  ASSERT_EQ(library().size(), 1u);
  auto info = testing::inspectClip(library()[0]);
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->hasAudio);
  EXPECT_EQ(info->transform, editortest::kPortrait);
  EXPECT_EQ(info->frameIndices.size(), 10u);
  EXPECT_EQ(info->frameIndices.front(), 0);
  EXPECT_EQ(info->frameIndices.back(), 9);
  // The user can save again at once: each save adds a new file.
  alert(*vc)->tapAction("OK");
  env.fastForwardBy(ui::kTransitionDuration);
  save(*vc);
  ASSERT_TRUE(waitFor([&] { return alert(*vc) != nullptr; }));
  EXPECT_EQ(library().size(), 2u);
}

TEST_F(MuteVideoVCTest, UnreadableInputAFailedExportAndAClosedScreen) {
  // No picture track: nothing happens, not even an alert.
  auto corrupt = open(junk("corrupt.mp4"));
  drag(*corrupt, 1);
  save(*corrupt);
  env.runUntilIdle();
  EXPECT_FALSE(alert(*corrupt));
  EXPECT_FALSE(corrupt->isSaving());
  corrupt->dismiss(false);
  env.fastForwardBy(ui::kTransitionDuration);

  // Pictures cut off after the header: the export fails and says so.
  auto cut = open(truncated("cut.mp4"));
  drag(*cut, 1);
  save(*cut);
  ASSERT_TRUE(waitFor([&] { return alert(*cut) != nullptr || !cut->isSaving(); }));
  env.runUntilIdle();
  {
    ASSERT_TRUE(alert(*cut));
    EXPECT_EQ(alert(*cut)->title(), std::optional<std::string>("Export Failed"));
    EXPECT_FALSE(alert(*cut)->message().value_or("").empty());
  }
  root_->dismiss(false);  // the alert and the screen
  env.fastForwardBy(ui::kTransitionDuration);

  // Closed while exporting: the export goes with the screen, nothing reaches the library, no alert
  // shows and no file stays.
  std::weak_ptr<MuteVideoVC> gone;
  const size_t before = filesIn(tmp(), "mutedVideo_");
  {
    auto vc = open(clip("movie.mp4"));
    drag(*vc, 1);
    save(*vc);
    vc->dismiss(false);
    gone = vc;
  }
  ASSERT_TRUE(env.runUntil([&] { return gone.expired(); }));
  env.runUntilIdle();
  EXPECT_EQ(filesIn(tmp(), "mutedVideo_"), before);
  EXPECT_TRUE(library().empty());
}

TEST(RotateTransformTest, TurnAboutTheDisplayedCentreAfterTheSourcesOwnOrientation) {
  const double pi = 3.141592653589793;
  const av::Size hd{1920, 1080};
  // No turn and no mirror keep the track's own matrix.
  EXPECT_EQ(RotateVC::exportTransform(hd, editortest::kPortrait, 0, 1), editortest::kPortrait);
  // A half turn is a 180-degree turn about (960, 540); the mirror alone maps (x, y) to (−x, y).
  expectNear(RotateVC::exportTransform(hd, {}, pi, 1), {-1, 0, 0, -1, 1920, 1080});
  expectNear(RotateVC::exportTransform(hd, {}, 0, -1), {-1, 0, 0, 1, 0, 0});
  // A portrait recording (stored 64 × 48, shown 48 × 64) turned a quarter: the stored picture is
  // first stood up, then turned about the middle of what is shown.
  const av::AffineTransform t = RotateVC::exportTransform({64, 48}, editortest::kPortrait, pi / 2, 1);
  const av::AffineTransform upright = editortest::kPortrait;
  for (av::Point p : {av::Point{0, 0}, av::Point{64, 0}, av::Point{10, 30}}) {
    const av::Point shown = upright.apply(p);
    const av::Point expected{-(shown.y - 32) + 24, (shown.x - 24) + 32};
    EXPECT_NEAR(t.apply(p).x, expected.x, 1e-9);
    EXPECT_NEAR(t.apply(p).y, expected.y, 1e-9);
  }
  // Preview: the turn, then the mirror; four quarter turns come back round.
  expectNear(RotateVC::previewTransform(90, true),
             av::AffineTransform::rotation(pi / 2).concatenating(av::AffineTransform::scale(-1, 1)));
}

class RotateVCTest : public EditorTest {
 protected:
  std::shared_ptr<RotateVC> open(std::optional<fs::path> movie) {
    auto vc = std::make_shared<RotateVC>();
    if (movie) vc->videoURL = foundation::URL::fileURL(*movie);
    presentTool(vc, true);
    return vc;
  }
};

TEST_F(RotateVCTest, TurnsMirrorsAndResetsThePreview) {
  auto vc = open(clip("movie.mp4"));
  for (int turn = 1; turn <= 4; ++turn) vc->action_rotate();
  EXPECT_EQ(vc->currentRotationAngle, 0);
  expectNear(vc->playerLayer->affineTransform, av::AffineTransform::identity());
  vc->action_horizantal();
  vc->action_rotate();
  EXPECT_EQ(vc->currentRotationAngle, 90);
  expectNear(vc->playerLayer->affineTransform, RotateVC::previewTransform(90, true));
  env.fastForwardBy(0.5);
  vc->action_reset();
  EXPECT_EQ(vc->currentRotationAngle, 90);  // the reset runs on the next turn
  env.runUntilIdle();
  EXPECT_EQ(vc->currentRotationAngle, 0);
  EXPECT_FALSE(vc->isFlippedHorizontally);
  EXPECT_TRUE(vc->playerLayer->affineTransform.isIdentity());
  EXPECT_LT(vc->player->currentTime().seconds(), 0.01);
  EXPECT_EQ(vc->player->timeControlStatus().get(), av::TimeControlStatus::Playing);

  auto empty = open(std::nullopt);
  empty->action_rotate();
  empty->action_horizantal();
  EXPECT_EQ(empty->currentRotationAngle, 0);
  EXPECT_FALSE(empty->isFlippedHorizontally);
  empty->currentRotationAngle = 180;
  empty->action_reset();
  env.runUntilIdle();
  EXPECT_EQ(empty->currentRotationAngle, 0);
}

TEST_F(RotateVCTest, SavesATurnedMirroredPictureOnlyCopy) {
  auto movie = clip("portrait.mp4", editortest::clipSettings(1, true, editortest::kPortrait));
  auto vc = open(movie);
  vc->action_rotate();
  vc->action_horizantal();
  vc->action_save();
  vc->action_save();  // ignored while the first runs
  ASSERT_TRUE(waitFor([&] { return !components::Toast::shownToasts().empty(); }));
  EXPECT_EQ(toastTitles(), std::vector<std::string>{"Video saved to Photo Library"});
  EXPECT_EQ(components::Toast::current()->position(), components::ToastPosition::Top);
  EXPECT_TRUE(env.log().contains("Rotated video saved at: "));
  EXPECT_TRUE(env.log().contains("Video saved to Photo Library."));
  ASSERT_EQ(library().size(), 1u);
  EXPECT_EQ(library()[0].extension(), ".mov");
  EXPECT_TRUE(fs::is_empty(tmp()));  // once in the library the export goes
  auto info = testing::inspectClip(library()[0]);
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->hasAudio);
  EXPECT_EQ(info->frameIndices.size(), 10u);
  expectNear(info->transform,
             RotateVC::exportTransform({64, 48}, editortest::kPortrait, 3.141592653589793 / 2, -1));
}

TEST_F(RotateVCTest, FailuresEndInTheBottomToast) {
  auto vc = open(junk("corrupt.mp4"));
  vc->action_save();
  env.runUntilIdle();
  EXPECT_TRUE(env.log().contains("Rotation failed: No video track found"));
  EXPECT_EQ(toastTitles(), std::vector<std::string>{"Failed saved to Photo Library"});
  EXPECT_EQ(components::Toast::current()->subtitle(), "No video track found");
  EXPECT_EQ(components::Toast::current()->position(), components::ToastPosition::Bottom);
  EXPECT_FALSE(vc->isSaving());
  root_->dismiss(false);
  env.runUntilIdle();

  // Pictures cut off after the header: the export fails with the session's error.
  auto cut = open(truncated("cut.mp4"));
  env.fastForwardBy(lumora::kEditorToastDuration);
  env.log().clear();
  cut->action_save();
  ASSERT_TRUE(waitFor([&] { return !cut->isSaving(); }));
  EXPECT_EQ(env.log().count("Rotation failed: "), 1u);
  EXPECT_EQ(toastTitles(), (std::vector<std::string>{"Failed saved to Photo Library", "Failed saved to Photo Library"}));
  root_->dismiss(false);
  env.runUntilIdle();

  // The library refuses the file (its access was withdrawn): the failure comes as a failed change.
  photos::PhotoLibrary::setAuthorizationStatus(photos::AuthorizationStatus::Denied);
  auto other = open(clip("movie.mp4"));
  env.fastForwardBy(lumora::kEditorToastDuration);
  other->action_save();
  ASSERT_TRUE(waitFor([&] { return components::Toast::shownToasts().size() == 3; }));
  EXPECT_EQ(toastTitles().back(), "Failed saved to Photo Library");
  EXPECT_TRUE(env.log().contains("Error saving to Photo Library: "));
  EXPECT_TRUE(library().empty());
}

}  // namespace
