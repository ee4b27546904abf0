// The frame-size, speed and compress tools on small generated clips.
#include <atomic>
#include <cmath>

#include "editor_test_util.h"
#include "platform/av/export_session.h"
#include "platform/av/image_generator.h"
#include "platform/av/mutable_composition.h"
#include "platform/ui/gesture_recognizer.h"
#include "video-editing/compare_vc.h"
#include "video-editing/editor_services.h"
#include "video-editing/frame_vc.h"
#include "video-editing/speed_vc.h"

namespace {

using editortest::EditorTest;
using lumora::CompareVC;
using lumora::FrameVC;
using lumora::SpeedVC;
namespace fs = std::filesystem;

// framing takes the stored size, the stored transform and a button tag, and returns a render size
// plus the transform that places the upright picture in it. Only the height changes: the width
// stays that of the upright picture, and the picture is centred vertically, being padded when the
// frame is taller and cut when it is shorter.
TEST(FramingTest, TheUprightPictureIsCutOrPaddedToTheChosenAspect) {
  struct Case {
    const char* name;
    av::Size natural;
    av::AffineTransform preferred;
    int tag;
    av::Size render;
    double offset;  // how far the picture moves down in the frame
  };
  // Worked case: 1920 × 1080 with tag 3 (4/3) gives a height of 1920 × 4/3 = 2560, and the picture
  // moves down (2560 − 1080) / 2 = 740. The portrait case gives 1080 × 4/3 = 1440, so the offset
  // is (1440 − 1920) / 2 = −240. Tag 0 gives 1920 × 16/9 ≈ 3413.33, so the offset is ≈ 1166.67.
  for (const Case& c : {Case{"landscape padded", {1920, 1080}, {}, 3, {1920, 2560}, 740},
                        Case{"portrait cut", {1080, 1920}, {}, 3, {1080, 1440}, -240},
                        Case{"no tap: 16/9", {1920, 1080}, {}, 0, {1920, 3413.333333333333}, 1166.6666666666665},
                        Case{"any other tag keeps the size", {1920, 1080}, {}, 6, {1920, 1080}, 0},
                        Case{"negative tag", {1920, 1080}, {}, -2, {1920, 1080}, 0},
                        // A phone's portrait recording: stored 1920 × 1080, shown 1080 × 1920.
                        Case{"stored rotated", {1920, 1080}, {0, 1, -1, 0, 1080, 0}, 3, {1080, 1440}, -240}}) {
    SCOPED_TRACE(c.name);
    // In the rotated case the preferred transform swaps the axes, so the upright 1080 × 1920 is
    // what gets framed, with the same result as the portrait case.
    auto f = FrameVC::framing(c.natural, c.preferred, c.tag);
    EXPECT_NEAR(f.renderSize.width, c.render.width, 1e-6);
    EXPECT_NEAR(f.renderSize.height, c.render.height, 1e-6);
    // The stored picture's top-left corner, stood up, lands at the offset.
    const av::Point corner = c.preferred.apply(av::Point{0, 0});
    const av::Point shown = f.transform.apply(av::Point{0, 0});
    EXPECT_NEAR(shown.y - corner.y, c.offset, 1e-6);
    // Nothing of the upright picture is left of the frame.
    const av::Size displayed = c.preferred.apply(c.natural);
    EXPECT_NEAR(std::abs(displayed.width), f.renderSize.width, 1e-6);
  }
  // Preview and export ratios are looked up separately: tag 0 previews at 8/5 but is framed at
  // 16/9, and tag 6 has no export ratio, which is why framing keeps its size.
  EXPECT_DOUBLE_EQ(FrameVC::previewRatio(0), 8.0 / 5);
  EXPECT_DOUBLE_EQ(FrameVC::previewRatio(9), 15.0 / 8);
  EXPECT_FALSE(FrameVC::exportRatio(6));
}

class FrameVCTest : public EditorTest {
 protected:
  // A nullopt movie leaves videoURL unset; the tool is always presented with animation.
  std::shared_ptr<FrameVC> open(std::optional<fs::path> movie) {
    auto vc = std::make_shared<FrameVC>();
    if (movie) vc->videoURL = foundation::URL::fileURL(*movie);
    presentTool(vc, true);
    return vc;
  }
  // The size buttons are held weakly; returns null if no live button has the tag.
  static std::shared_ptr<ui::Button> button(FrameVC& vc, int tag) {
    for (auto& weak : vc.btn_frameSize)
      if (auto b = weak.lock(); b && b->tag() == tag) return b;
    return nullptr;
  }
};

// Tag 1 is 5/4: the preview keeps its origin and width and takes the smaller of the area's height
// and width × 5/4, and the player layer follows the new height.
TEST_F(FrameVCTest, ATapHighlightsOneButtonAndReshapesThePreview) {
  auto vc = open(clip("movie.mp4"));
  auto preview = vc->view_player.lock();
  const ui::Rect area = preview->superview()->bounds();
  const ui::Rect before = preview->frame();
  button(*vc, 1)->sendActions(ui::ControlEvent::kTouchUpInside);
  EXPECT_EQ(vc->selectedFrameTag, 1);
  EXPECT_DOUBLE_EQ(preview->frame().size.height, std::min(area.size.height, area.size.width * 5 / 4));
  EXPECT_EQ(preview->frame().origin, before.origin);
  EXPECT_EQ(preview->frame().size.width, before.size.width);
  EXPECT_EQ(vc->playerLayer->frame.height, preview->bounds().size.height);
  // A ratio taller than the area makes the preview exactly as high as the area.
  button(*vc, 6)->sendActions(ui::ControlEvent::kTouchUpInside);
  EXPECT_DOUBLE_EQ(preview->frame().size.height, std::min(area.size.height, area.size.width * 15 / 8));
  const ui::Color accent = ui::Color::named("AccentColor").value();
  // Only the selected button is tinted with the accent colour at 30% alpha; the one selected
  // before goes back to clear with dark-grey text.
  EXPECT_EQ(button(*vc, 6)->backgroundColor(), accent.withAlphaComponent(0.3));
  EXPECT_EQ(button(*vc, 1)->backgroundColor(), ui::Color::clear());
  EXPECT_EQ(button(*vc, 1)->titleColor(ui::ControlStates::kNormal), ui::Color::darkGray());
}

// A second save made while the first runs must be dropped, leaving one toast and one asset. The
// saved copy is checked for its frame size, its baked-in turn, its sound, its one-second length
// and about 30 frames.
TEST_F(FrameVCTest, SavesTheUprightPictureInTheChosenFrameAt30FramesASecond) {
  auto vc = open(clip("portrait.mp4", editortest::clipSettings(1, true, editortest::kPortrait)));
  // Stored 64 × 48, shown 48 × 64; 5/4 makes a 48 × 60 frame, cut to the middle.
  button(*vc, 1)->sendActions(ui::ControlEvent::kTouchUpInside);
  vc->action_save();
  vc->action_save();  // ignored while the first runs
  // The wait ends at the first toast, so the check below that exactly one was shown also proves
  // the dropped save made none.
  ASSERT_TRUE(waitFor([&] { return !components::Toast::shownToasts().empty(); }));
  EXPECT_EQ(toastTitles(), std::vector<std::string>{"Video saved to Photos!"});
  EXPECT_EQ(components::Toast::current()->position(), components::ToastPosition::Top);
  EXPECT_TRUE(env.log().contains("✅ Video saved to Photos!"));
  ASSERT_EQ(library().size(), 1u);
  auto info = testing::inspectClip(library()[0]);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 48);
  EXPECT_EQ(info->height, 60);
  EXPECT_TRUE(info->transform.isIdentity());  // the turn is in the pixels now
  EXPECT_TRUE(info->hasAudio);
  EXPECT_NEAR(info->videoDuration, 1.0, 0.05);
  EXPECT_NEAR(info->videoFrames, 30, 1);
  EXPECT_FALSE(vc->isSaving());
  // Once in the library the export goes: every save makes it anew.
  EXPECT_FALSE(fs::exists(tmp() / "frame_export.mp4"));

  // Saving again adds a second asset.
  env.fastForwardBy(lumora::kEditorToastDuration);
  vc->action_save();
  ASSERT_TRUE(waitFor([&] { return components::Toast::shownToasts().size() == 2; }));
  EXPECT_EQ(library().size(), 2u);
}

// Tag 3 on a 64 × 48 source centres the 48-row picture in 84 rows, leaving (84 − 48) / 2 = 18
// black rows above and below it.
TEST_F(FrameVCTest, ATallerFrameSetsThePictureBetweenBlackBands) {
  auto vc = open(clip("landscape.mp4"));  // 64 × 48
  button(*vc, 3)->sendActions(ui::ControlEvent::kTouchUpInside);  // 4/3: 64 × 85.3, written 64 × 84
  vc->action_save();
  ASSERT_TRUE(waitFor([&] { return !vc->isSaving(); }));
  ASSERT_EQ(library().size(), 1u);
  auto info = testing::inspectClip(library()[0]);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 64);
  EXPECT_EQ(info->height, 84);
  av::ImageGenerator generator(av::URLAsset::make(library()[0]));
  // A frame at half a second, well inside the one-second clip.
  auto picture = generator.copyImage(av::Time(1, 2));
  ASSERT_TRUE(picture);
  // Averages the first three channels of a row-major image with 4 bytes per pixel; for example (4,
  // 80) reads from byte (80 × 64 + 4) × 4 = 20496.
  auto luma = [&](int x, int y) {
    const uint8_t* p = &picture->image.pixels[(static_cast<size_t>(y) * picture->image.width + x) * 4];
    return (p[0] + p[1] + p[2]) / 3;
  };
  // About 18 rows of band above and below the 48-row picture.
  for (int x : {4, 32, 60}) {
    // Row 4 lies in the top band (rows 0–17) and row 80 in the bottom band (rows 66–83).
    EXPECT_LT(luma(x, 4), 30) << x;
    EXPECT_LT(luma(x, 80), 30) << x;
  }
  // The picture's bright marker block sits at its own bottom left, just above the lower band.
  EXPECT_GT(luma(3, 63), 128);
}

// With photo access denied, the export still runs and leaves frame_export.mp4 behind, but nothing
// is added and no toast shows. A non-movie source never starts saving. A truncated source fails in
// the export, logs once and shows a bottom toast.
TEST_F(FrameVCTest, RefusalIsSilentAndAFailedExportToastsAtTheBottom) {
  photos::PhotoLibrary::setAuthorizationStatus(photos::AuthorizationStatus::Denied);
  auto vc = open(clip("movie.mp4"));
  vc->action_save();
  ASSERT_TRUE(waitFor([&] { return !vc->isSaving(); }));
  EXPECT_TRUE(fs::exists(tmp() / "frame_export.mp4"));
  EXPECT_TRUE(components::Toast::shownToasts().empty());
  EXPECT_TRUE(library().empty());

  auto corrupt = open(junk("corrupt.mp4"));
  corrupt->action_save();  // no picture track: nothing at all
  EXPECT_FALSE(corrupt->isSaving());
  root_->dismiss(false);
  env.runUntilIdle();
  auto cut = open(truncated("cut.mp4"));
  // Clearing the log first makes the count below refer to this save alone.
  env.log().clear();
  cut->action_save();
  ASSERT_TRUE(waitFor([&] { return !cut->isSaving(); }));
  env.runUntilIdle();
  EXPECT_EQ(toastTitles(), std::vector<std::string>{"Failed to saved Video"});
  EXPECT_EQ(components::Toast::current()->position(), components::ToastPosition::Bottom);
  // Exactly one failure line shows that the error is reported once.
  EXPECT_EQ(env.log().count("❌ Export failed: "), 1u);
  // The toast names the cause the log line gives.
  EXPECT_TRUE(env.log().contains("❌ Export failed: " + components::Toast::current()->subtitle()));
}

class SpeedVCTest : public EditorTest {
 protected:
  std::shared_ptr<SpeedVC> open(std::optional<fs::path> movie) {
    auto vc = std::make_shared<SpeedVC>();
    if (movie) vc->videoURL = foundation::URL::fileURL(*movie);
    presentTool(vc, true);
    return vc;
  }
};

// Value 100 maps to 2.0x and value 0 to 0.2x, so a one-second source becomes 1 / 2 = 0.5 s or 1 /
// 0.2 = 5 s long.
TEST_F(SpeedVCTest, TheSliderSetsThePreviewRateAndTheSavedCopysSpeed) {
  struct Case {
    int64_t value;
    double seconds;  // of a 1 s source
  };
  auto movie = clip("portrait.mp4", editortest::clipSettings(1, true, editortest::kPortrait));
  for (const Case& c : {Case{100, 0.5}, Case{0, 5.0}}) {
    SCOPED_TRACE(c.value);
    // Clears the previous pass's toast before this pass opens a new tool.
    components::Toast::hideCurrent();
    auto vc = open(movie);
    auto slider = vc->speedSlider.lock();
    EXPECT_EQ(slider->value(), 0);  // never written: the thumb starts at 0.2x while the preview plays at 1.0
    EXPECT_EQ(vc->player->rate(), 1.0f);
    EXPECT_EQ(slider->maxValue, 100);
    EXPECT_FALSE(slider->useNormalIndicator);
    slider->setValue(c.value);
    // setValue does not tell the delegate, so sliderValueChanged is called directly, as a touch
    // would call it.
    vc->sliderValueChanged(c.value);
    EXPECT_FLOAT_EQ(vc->player->rate(), lumora::speedFactor(c.value));
    const size_t saved = library().size();
    vc->action_save();
    vc->action_save();  // ignored while the first runs
    // The wait needs both the new asset and the tool's own dismissal; the transition is then run
    // out.
    ASSERT_TRUE(waitFor([&] { return library().size() == saved + 1 && !vc->isPresented(); }));
    env.fastForwardBy(ui::kTransitionDuration);
    EXPECT_EQ(toastTitles().back(), "Video saved to Photos!");
    EXPECT_FALSE(fs::exists(tmp() / SpeedVC::kExportFileName));
    auto info = testing::inspectClip(library().back());
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->videoDuration, c.seconds, 0.12);
    EXPECT_TRUE(info->hasAudio);
    EXPECT_NEAR(info->audioDuration, c.seconds, 0.12);  // the sound keeps pace (its tempo changes)
    EXPECT_EQ(info->transform, editortest::kPortrait);
    // Every source picture shows, in order, however long it is held.
    ASSERT_FALSE(info->frameIndices.empty());
    EXPECT_TRUE(std::is_sorted(info->frameIndices.begin(), info->frameIndices.end()));
    // The last source index is 9 for this one-second clip whether pictures are dropped at 2.0x or
    // held at 0.2x.
    EXPECT_EQ(info->frameIndices.back(), 9);
  }
  // The rate is logged with two decimals: 2.00x for value 100 and 0.20x for value 0.
  EXPECT_TRUE(env.log().contains("🎬 Playback speed: 2.00x"));
  EXPECT_TRUE(env.log().contains("🎬 Playback speed: 0.20x"));
}

// With access denied, the copy is still written to kExportFileName at the slider's starting 0.2x,
// so 1 s becomes 5 s, and the tool stays open with no toast. A non-movie source and a truncated
// source each give a failure toast with a cause while the screen stays.
TEST_F(SpeedVCTest, ARefusalIsOnlyLoggedAndFailuresAreToldWhileTheScreenStays) {
  photos::PhotoLibrary::setAuthorizationStatus(photos::AuthorizationStatus::Denied);
  auto vc = open(clip("silent.mp4"));
  vc->action_save();
  ASSERT_TRUE(waitFor([&] { return !vc->isSaving(); }));
  EXPECT_TRUE(env.log().contains("⚠️ Photos permission denied"));
  // The source has no sound, so there is no audio track to skip.
  EXPECT_FALSE(env.log().contains("Skipping audio"));
  EXPECT_TRUE(vc->isPresented());
  EXPECT_TRUE(components::Toast::shownToasts().empty());
  auto info = testing::inspectClip(tmp() / SpeedVC::kExportFileName);
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->hasAudio);
  EXPECT_NEAR(info->videoDuration, 5.0, 0.12);

  root_->dismiss(false);
  env.runUntilIdle();
  auto corrupt = open(junk("corrupt.mp4"));
  corrupt->action_save();
  env.runUntilIdle();
  EXPECT_TRUE(env.log().contains("❌ No video track found"));
  EXPECT_FALSE(corrupt->isSaving());
  // A copy that could not be made is told as a failed save is, with its cause.
  ASSERT_EQ(components::Toast::shownToasts().size(), 1u);
  EXPECT_EQ(components::Toast::shownToasts()[0]->title(), "Failed to saved to Photos!");
  EXPECT_EQ(components::Toast::shownToasts()[0]->subtitle(), "No video track found");
  root_->dismiss(false);
  env.runUntilIdle();
  auto cut = open(truncated("cut.mp4"));
  cut->action_save();
  ASSERT_TRUE(waitFor([&] { return !cut->isSaving(); }));
  env.runUntilIdle();
  EXPECT_TRUE(env.log().contains("❌ Export failed: "));
  // Runs the clock well past the toasts' display time before counting what was shown.
  env.fastForwardBy(3 * lumora::kEditorToastDuration);
  ASSERT_EQ(components::Toast::shownToasts().size(), 2u);
  EXPECT_EQ(components::Toast::shownToasts()[1]->title(), "Failed to saved to Photos!");
  EXPECT_FALSE(components::Toast::shownToasts()[1]->subtitle().empty());
  EXPECT_TRUE(cut->isPresented());
}

// Sound that cannot be put into the copy leaves its empty track there, so the copy is silent
// rather than the export failing, and the line says why.
TEST_F(SpeedVCTest, SoundThatCannotBeInsertedLeavesAnEmptySoundTrackAndASilentCopy) {
  // The one-second picture track is inserted whole and then stretched to target, twice its length;
  // that same picture track is then offered to insertScaledAudio as the sound.
  auto asset = av::URLAsset::make(clip("movie.mp4", editortest::clipSettings(1, true)));
  const auto picture = asset->tracks(av::MediaType::Video).front();
  const av::TimeRange whole(av::Time::zero(), picture->timeRange().duration);
  const av::Time target = whole.duration.multiplyByFloat64(2.0);
  auto composition = av::MutableComposition::make();
  auto video = composition->addMutableTrack(av::MediaType::Video);
  // The insert returns an error value, so an empty result means it succeeded.
  ASSERT_FALSE(video->insertTimeRange(whole, picture, av::Time::zero()));
  video->scaleTimeRange(whole, target);

  // A picture track offered as sound is refused by the composition.
  SpeedVC::insertScaledAudio(*composition, picture, whole, target);
  auto sound = composition->tracks(av::MediaType::Audio);
  ASSERT_EQ(sound.size(), 1u);
  EXPECT_EQ(sound[0]->timeRange().duration, av::Time::zero());
  // Exactly one warning for the one refused insert.
  EXPECT_EQ(env.log().count("⚠️ Skipping audio track due to error: "), 1u);

  auto session = av::ExportSession::make(composition, av::kExportPresetHighestQuality);
  ASSERT_TRUE(session);
  const auto output = tmp() / "silent_copy.mp4";
  session->setOutputURL(foundation::URL::fileURL(output));
  session->setOutputFileType(av::kFileTypeMPEG4);
  std::atomic<bool> done{false};
  // The handler only sets the flag; the status is read after the wait.
  session->exportAsynchronously([&done] { done = true; });
  ASSERT_TRUE(waitFor([&] { return done.load(); }));
  ASSERT_EQ(session->status(), av::ExportStatus::Completed);
  auto info = testing::inspectClip(output);
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->hasAudio);
  // Two seconds is the one-second picture at its scaled length, and the empty sound track does not
  // stop the export from completing.
  EXPECT_NEAR(info->videoDuration, 2.0, 0.12);
}

// The limit is the data rate halved, divided by 8 and multiplied by the seconds. For 60 s at
// 4,000,000 that gives 2,000,000 / 8 × 60 = 15,000,000. At 600,000 the same sum gives 2,250,000,
// but the result is 3,750,000, a floor of 62,500 per second, which also gives 2 × 62,500 = 125,000
// at rate 0. Zero, negative, NaN, infinite and huge durations give no limit.
TEST(CompressLimitTest, HalfTheDataRateWithAFloorOverTheWholeDuration) {
  struct Case {
    double seconds;
    float rate;
    std::optional<int64_t> limit;
  };
  for (const Case& c : {Case{60, 4000000, 15000000}, Case{60, 600000, 3750000}, Case{0, 4000000, std::nullopt},
                        Case{-1, 4000000, std::nullopt}, Case{std::nan(""), 4000000, std::nullopt},
                        Case{INFINITY, 4000000, std::nullopt}, Case{1e30, 4000000, std::nullopt},
                        Case{2, 0, 125000}}) {
    EXPECT_EQ(CompareVC::fileLengthLimit(c.seconds, c.rate), c.limit) << c.seconds << " s at " << c.rate;
  }
}

class CompareVCTest : public EditorTest {
 protected:
  std::shared_ptr<CompareVC> open(std::optional<fs::path> movie) {
    auto vc = std::make_shared<CompareVC>();
    if (movie) vc->videoURL = foundation::URL::fileURL(*movie);
    presentTool(vc, true);
    return vc;
  }
  // The button is held weakly, and lock returns null once it has gone.
  static std::shared_ptr<ui::Button> button(CompareVC& vc) { return vc.btn_comprase.lock(); }
  // A title that was never set reads as empty.
  static std::string title(CompareVC& vc) { return button(vc)->title(ui::ControlStates::kNormal).value_or(""); }
};

// One press disables and retitles the button; a real tap on the disabled button and a second press
// from code must start nothing, so exactly one toast shows. After saving, the title reads
// Saving..., the button is enabled again, the temporary file is gone and the screen closes one
// second later.
TEST_F(CompareVCTest, CompressesUnderItsLimitSavesAndClosesASecondLater) {
  auto vc = open(clip("movie.mp4", editortest::clipSettings(2, true)));
  button(*vc)->sendActions(ui::ControlEvent::kTouchUpInside);
  EXPECT_EQ(title(*vc), "Compressing...");
  EXPECT_FALSE(button(*vc)->isEnabled());
  ui::tap(std::static_pointer_cast<ui::View>(button(*vc)));  // a finger meets a disabled button
  button(*vc)->sendActions(ui::ControlEvent::kTouchUpInside);  // and a tap from code is ignored while one runs
  ASSERT_TRUE(waitFor([&] { return !components::Toast::shownToasts().empty(); }));
  EXPECT_EQ(toastTitles(), std::vector<std::string>{"Video saved successfully!"});
  EXPECT_EQ(title(*vc), "Saving...");
  EXPECT_FALSE(env.log().contains("Compression failed"));
  EXPECT_TRUE(button(*vc)->isEnabled());
  ASSERT_EQ(library().size(), 1u);
  ASSERT_TRUE(vc->compressedVideoURL);
  EXPECT_EQ(vc->compressedVideoURL->lastPathComponent(), "compressedVideo.mp4");
  EXPECT_FALSE(fs::exists(vc->compressedVideoURL->filesystemPath()));  // the library has its copy
  // The whole duration, within the limit drawn from the source.
  auto source = av::URLAsset::make(vc->videoURL->filesystemPath());
  // Recomputes the limit from the source's duration and the estimated data rate of its video
  // track; a two-second clip has a finite duration, so a limit exists.
  const auto limit = CompareVC::fileLengthLimit(source->duration().seconds(),
                                                source->tracks(av::MediaType::Video).front()->estimatedDataRate());
  ASSERT_TRUE(limit);
  EXPECT_LE(static_cast<int64_t>(fs::file_size(library()[0])), *limit);
  auto info = testing::inspectClip(library()[0]);
  ASSERT_TRUE(info);
  EXPECT_NEAR(info->videoDuration, 2.0, 0.1);
  // Index 19 as the last picture shows that both seconds were kept rather than cut to fit the
  // limit.
  EXPECT_EQ(info->frameIndices.back(), 19);

  // Still open at 0.9 s and closed at 1.0 s pins the close delay to one second after the toast.
  env.fastForwardBy(0.9);
  EXPECT_TRUE(vc->isPresented());
  env.fastForwardBy(0.1);
  EXPECT_FALSE(vc->isPresented());
}

// Denied access leaves compressedVideo.mp4 behind and gives the button back with no toast. A
// truncated source fails in the export and gives it back after the wait. A non-movie source fails
// before any session exists, so the button is back as soon as the press returns.
TEST_F(CompareVCTest, RefusalAndFailureGiveTheButtonBack) {
  photos::PhotoLibrary::setAuthorizationStatus(photos::AuthorizationStatus::Denied);
  auto vc = open(clip("movie.mp4"));
  button(*vc)->sendActions(ui::ControlEvent::kTouchUpInside);
  ASSERT_TRUE(waitFor([&] { return env.log().contains("Photos permission denied") && title(*vc) == "Compress Video"; }));
  EXPECT_TRUE(button(*vc)->isEnabled());
  EXPECT_TRUE(fs::exists(tmp() / "compressedVideo.mp4"));
  EXPECT_TRUE(components::Toast::shownToasts().empty());

  root_->dismiss(false);
  env.runUntilIdle();
  auto cut = open(truncated("cut.mp4"));
  button(*cut)->sendActions(ui::ControlEvent::kTouchUpInside);
  ASSERT_TRUE(waitFor([&] { return title(*cut) == "Compress Video"; }));
  EXPECT_TRUE(button(*cut)->isEnabled());
  EXPECT_TRUE(env.log().contains("❌ Compression failed: "));
  EXPECT_TRUE(cut->isPresented());

  // Not a movie at all: no export session, and the button comes back at once.
  root_->dismiss(false);
  env.runUntilIdle();
  auto corrupt = open(junk("corrupt.mp4"));
  button(*corrupt)->sendActions(ui::ControlEvent::kTouchUpInside);
  // Checked with no wait: the failure is handled before the press returns.
  EXPECT_EQ(title(*corrupt), "Compress Video");
  EXPECT_TRUE(button(*corrupt)->isEnabled());
  EXPECT_TRUE(env.log().contains("❌ Compression failed: Failed to create export session."));
  EXPECT_FALSE(corrupt->isCompressing());
}

// A compression that fails is told on screen with its cause, and the button comes back.
TEST_F(CompareVCTest, AFailedCompressionIsToldWithItsCause) {
  // The non-movie case must give its fixed message as the subtitle; the truncated case must only
  // give some cause.
  auto corrupt = open(junk("corrupt.mp4"));
  button(*corrupt)->sendActions(ui::ControlEvent::kTouchUpInside);
  env.runUntilIdle();
  EXPECT_EQ(toastTitles(), std::vector<std::string>{"Compression failed"});
  EXPECT_EQ(components::Toast::shownToasts().back()->subtitle(), "Failed to create export session.");
  components::Toast::hideCurrent();

  root_->dismiss(false);
  env.runUntilIdle();
  auto cut = open(truncated("cut.mp4"));
  button(*cut)->sendActions(ui::ControlEvent::kTouchUpInside);
  // Waits for the second toast, so the title and enabled checks come after the failure has been
  // reported.
  ASSERT_TRUE(waitFor([&] { return toastTitles().size() == 2; }));
  EXPECT_EQ(toastTitles()[1], "Compression failed");
  EXPECT_FALSE(components::Toast::shownToasts()[1]->subtitle().empty());
  EXPECT_EQ(title(*cut), "Compress Video");
  EXPECT_TRUE(button(*cut)->isEnabled());
  EXPECT_FALSE(cut->isCompressing());
  // A failed compression adds nothing to the library.
  EXPECT_TRUE(library().empty());
}

}  // namespace
