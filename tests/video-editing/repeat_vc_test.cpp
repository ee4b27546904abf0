/*
 * Tests the reverse tool. First come the pure slicing helpers, which cut a duration or a picture
 * range into back-to-back slices that start at the end and run backwards. Then comes the screen
 * flow: the first tap on the save button writes a reversed copy named "reversed_… .mov" to the
 * temp folder and retitles the button. Each later tap saves that copy to the photo library and
 * shows a toast. The copy is removed when the screen is released. Further tests cover unreadable
 * input, refused library access, a missing copy and a screen released mid-reverse.
 */
#include "video-editing/repeat_vc.h"

#include "editor_test_util.h"
#include "platform/core/dispatch.h"
#include "video-editing/editor_services.h"

namespace {

using editortest::EditorTest;
using lumora::RepeatVC;
namespace fs = std::filesystem;

// The "one second" case gives 30 slices and the 1/30 s case gives one, so a slice is 1/30 s. For
// 1.01 s, thirty slices back from the end stop at 0.01 s, and the 0.01 s before that is dropped.
// Durations of 0.02 s, zero and indefinite all give no slices.
TEST(ReverseSliceTest, SlicesRunFromTheEndAndDropALeadingRemainder) {
  struct Case {
    const char* name;
    av::Time duration;
    size_t slices;
    av::Time lastStart;
  };
  for (const Case& c : {Case{"one second", av::Time(600, 600), 30, av::Time::zero()},
                        Case{"1.01 s", av::Time(101, 100), 30, av::Time(1, 100)},
                        Case{"one slice", av::Time(1, 30), 1, av::Time::zero()},
                        Case{"shorter than a slice", av::Time(2, 100), 0, av::Time::zero()},
                        Case{"empty", av::Time::zero(), 0, av::Time::zero()},
                        Case{"unreadable", av::Time::indefinite(), 0, av::Time::zero()}}) {
    SCOPED_TRACE(c.name);
    auto ranges = RepeatVC::reverseSliceRanges(c.duration);
    ASSERT_EQ(ranges.size(), c.slices);
    if (ranges.empty()) continue;
    // Ranges are ordered from the end backwards, so the first one ends exactly at the duration.
    EXPECT_EQ(ranges.front().end(), c.duration);
    EXPECT_EQ(ranges.back().start, c.lastStart);
    for (size_t i = 1; i < ranges.size(); ++i) {
      EXPECT_EQ(ranges[i].end(), ranges[i - 1].start);  // back to back, no gap, no overlap
      // Only slices from the second on are checked for full slice length.
      EXPECT_EQ(ranges[i].duration, RepeatVC::reverseSlice());
    }
  }
}

// The range overload counts from the picture's own start. A range starting at 0.1 s and lasting 1
// s ends at 1.1 s, and its last slice starts at 0.1 s, not at zero.
TEST(ReverseSliceTest, SlicesStayInsideAPictureRangeThatStartsLate) {
  // A picture from 0.1 s to 1.1 s: thirty slices, none before its first frame.
  auto ranges = RepeatVC::reverseSliceRanges(av::TimeRange(av::Time(1, 10), av::Time(1, 1)));
  ASSERT_EQ(ranges.size(), 30u);
  EXPECT_EQ(ranges.front().end(), av::Time(11, 10));
  EXPECT_EQ(ranges.back().start, av::Time(1, 10));
}

class RepeatVCTest : public EditorTest {
 protected:
  std::shared_ptr<RepeatVC> open(std::optional<fs::path> movie) {
    auto vc = std::make_shared<RepeatVC>();
    if (movie) vc->videoURL = foundation::URL::fileURL(*movie);
    presentTool(vc, true);
    return vc;
  }
  static std::shared_ptr<ui::Button> button(RepeatVC& vc) { return vc.btn_save.lock(); }
  static void tap(RepeatVC& vc) { button(vc)->sendActions(ui::ControlEvent::kTouchUpInside); }
  static bool loaderHidden(RepeatVC& vc) { return vc.view_loader.lock()->isHidden(); }
  // Waits for either a reversed URL or the failure line in the log. It returns false only if
  // neither appears before the wait gives up.
  bool reversed(RepeatVC& vc) {
    return waitFor([&] { return vc.reversVideoURL.has_value() || env.log().contains("❌ Video reverse failed"); });
  }
};

TEST_F(RepeatVCTest, ReversesThePictureKeepsOrientationAndSoundThenSavesOnEachTap) {
  // A portrait recording: frames stored landscape, turned upright by the track's matrix.
  const av::AffineTransform portrait{0, 1, -1, 0, 48, 0};
  auto movie = clip("portrait.mp4", editortest::clipSettings(1, true, portrait));
  auto vc = open(movie);
  EXPECT_EQ(vc->playerLayer->videoGravity, av::VideoGravity::ResizeAspectFill);
  // The title before any tap, kept so the test can show the reverse changes it.
  const auto initialTitle = button(*vc)->title(ui::ControlStates::kNormal);

  tap(*vc);
  tap(*vc);  // while the reverse runs: ignored
  EXPECT_FALSE(loaderHidden(*vc));
  ASSERT_TRUE(reversed(*vc));
  env.runUntilIdle();
  ASSERT_TRUE(vc->reversVideoURL);
  // Exactly one reversed file exists, which confirms the second tap above started no second
  // reverse.
  EXPECT_EQ(filesIn(tmp(), "reversed_"), 1u);
  EXPECT_EQ(button(*vc)->title(ui::ControlStates::kNormal), "Download Video");
  EXPECT_NE(initialTitle, button(*vc)->title(ui::ControlStates::kNormal));
  EXPECT_TRUE(env.log().contains("✅ Video reversed, now click save again to download"));
  EXPECT_TRUE(loaderHidden(*vc));
  const std::string name = vc->reversVideoURL->lastPathComponent();
  EXPECT_EQ(name.rfind("reversed_", 0), 0u);
  EXPECT_EQ(vc->reversVideoURL->pathExtension(), "mov");

  auto info = testing::inspectClip(vc->reversVideoURL->filesystemPath());
  ASSERT_TRUE(info);
  EXPECT_NEAR(info->videoDuration, 1.0, 0.1);
  EXPECT_EQ(info->transform, portrait);
  EXPECT_TRUE(info->hasAudio);
  EXPECT_NEAR(info->audioDuration, 1.0, 0.1);
  ASSERT_FALSE(info->frameIndices.empty());
  EXPECT_EQ(info->frameIndices.front(), 9);
  EXPECT_EQ(info->frameIndices.back(), 0);
  for (size_t i = 1; i < info->frameIndices.size(); ++i) EXPECT_LE(info->frameIndices[i], info->frameIndices[i - 1]);

  // Each pass through this loop waits for one more toast and one more library entry.
  // Fast-forwarding by the toast duration clears the current toast before the next tap.
  for (size_t saves = 1; saves <= 2; ++saves) {
    tap(*vc);
    ASSERT_TRUE(waitFor([&] { return components::Toast::shownToasts().size() == saves; }));
    EXPECT_TRUE(loaderHidden(*vc));
    EXPECT_EQ(library().size(), saves);
    env.fastForwardBy(lumora::kEditorToastDuration);
  }
  EXPECT_EQ(toastTitles(), (std::vector<std::string>{"Reversed video saved to Photos!", "Reversed video saved to Photos!"}));
  EXPECT_EQ(env.log().count("✅ Reversed video saved to Photos!"), 2u);
  EXPECT_EQ(testing::inspectClip(library()[0])->frameIndices, info->frameIndices);
  // The copy is kept for those taps, and goes with the screen.
  EXPECT_EQ(filesIn(tmp(), "reversed_"), 1u);
  // A weak pointer lets the test confirm that the screen is really released, and that its reversed
  // copy goes with it.
  std::weak_ptr<RepeatVC> gone = vc;
  root_->dismiss(false);
  vc.reset();
  env.runUntilIdle();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(filesIn(tmp(), "reversed_"), 0u);
}

// The sound runs 15 ms past the last picture, and the asset's duration is the sound's. The reverse
// still has to give all 30 frames exactly once, from 29 down to 0.
TEST_F(RepeatVCTest, SoundLongerThanThePictureStillGivesEachFrameOnceInExactReverse) {
  // Recordings carry sound a little past their last picture; the asset's duration is the sound's.
  testing::ClipSpec settings = editortest::clipSettings(1, true);
  settings.fps = 30;
  settings.audioExtraSeconds = 0.015;
  auto movie = clip("long_sound.mp4", settings);
  auto source = testing::inspectClip(movie);
  ASSERT_TRUE(source);
  ASSERT_EQ(source->videoFrames, 30);
  ASSERT_GT(source->audioDuration, source->videoDuration + 0.01);

  auto vc = open(movie);
  tap(*vc);
  ASSERT_TRUE(reversed(*vc));
  ASSERT_TRUE(vc->reversVideoURL);
  auto info = testing::inspectClip(vc->reversVideoURL->filesystemPath());
  ASSERT_TRUE(info);
  std::vector<int> expected;
  for (int i = 29; i >= 0; --i) expected.push_back(i);
  EXPECT_EQ(info->videoFrames, 30);
  EXPECT_EQ(info->frameIndices, expected);
  EXPECT_NEAR(info->videoDuration, 1.0, 0.02);
  EXPECT_TRUE(info->hasAudio);
}

TEST_F(RepeatVCTest, ASilentMovieGivesASilentCopyWithoutAWord) {
  auto vc = open(clip("silent.mp4"));
  tap(*vc);
  ASSERT_TRUE(reversed(*vc));
  ASSERT_TRUE(vc->reversVideoURL);
  auto info = testing::inspectClip(vc->reversVideoURL->filesystemPath());
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->hasAudio);
  EXPECT_FALSE(env.log().contains("Audio insert error"));
}

// Both corrupt and truncated input must give one failure log line and one failure toast. The
// button keeps its title and the loader ends hidden.
TEST_F(RepeatVCTest, UnreadableInputEndsInTheFailureToastAndStaysFresh) {
  for (const char* kind : {"corrupt", "truncated"}) {
    SCOPED_TRACE(kind);
    env.log().clear();
    const size_t toastsBefore = components::Toast::shownToasts().size();
    auto movie = std::string(kind) == "corrupt" ? junk("corrupt.mp4") : truncated("truncated.mp4");
    auto vc = open(movie);
    const auto title = button(*vc)->title(ui::ControlStates::kNormal);
    tap(*vc);
    ASSERT_TRUE(reversed(*vc));
    env.runUntilIdle();
    EXPECT_FALSE(vc->reversVideoURL);
    EXPECT_EQ(env.log().count("❌ Video reverse failed"), 1u);
    ASSERT_EQ(components::Toast::shownToasts().size(), toastsBefore + 1);
    EXPECT_EQ(toastTitles().back(), "Failed to convert reversed video");
    EXPECT_EQ(button(*vc)->title(ui::ControlStates::kNormal), title);
    EXPECT_TRUE(loaderHidden(*vc));
    vc->dismiss(false);
    env.fastForwardBy(lumora::kEditorToastDuration);
  }
  EXPECT_TRUE(library().empty());
}

// With access refused, the save tap shows the loader and then hides it. No log line, toast or
// library entry appears, and the reversed copy is kept.
TEST_F(RepeatVCTest, RefusedAccessHidesTheLoaderAndSaysNothing) {
  auto vc = open(clip("movie.mp4"));
  tap(*vc);
  ASSERT_TRUE(reversed(*vc));
  env.runUntilIdle();
  photos::PhotoLibrary::setAuthorizationStatus(photos::AuthorizationStatus::Denied);
  env.log().clear();
  tap(*vc);
  EXPECT_FALSE(loaderHidden(*vc));
  ASSERT_TRUE(waitFor([&] { return loaderHidden(*vc); }));
  EXPECT_TRUE(env.log().lines().empty());
  EXPECT_TRUE(components::Toast::shownToasts().empty());
  EXPECT_TRUE(library().empty());
  EXPECT_TRUE(vc->reversVideoURL);
}

// Removing the reversed file makes the library refuse the save. The failure toast's subtitle is
// the same error text that is logged.
TEST_F(RepeatVCTest, AFailedChangeKeepsTheReversedFileForAnotherTry) {
  auto vc = open(clip("movie.mp4"));
  tap(*vc);
  ASSERT_TRUE(reversed(*vc));
  env.runUntilIdle();
  // The file goes missing before the save: the library refuses it.
  fs::remove(vc->reversVideoURL->filesystemPath());
  tap(*vc);
  ASSERT_TRUE(waitFor([&] { return !components::Toast::shownToasts().empty(); }));
  EXPECT_EQ(toastTitles(), std::vector<std::string>{"Failed to save reversed video"});
  EXPECT_EQ(env.log().count("❌ Save failed: "), 1u);
  EXPECT_TRUE(env.log().contains("❌ Save failed: " + components::Toast::shownToasts().back()->subtitle()));
  EXPECT_TRUE(vc->reversVideoURL);
  EXPECT_TRUE(loaderHidden(*vc));
}

// The screen only loads its view and is never presented. Releasing it mid-reverse must leave the
// temp folder empty and write no result line or toast.
TEST_F(RepeatVCTest, AResultForAScreenThatIsGoneIsDropped) {
  auto vc = std::make_shared<RepeatVC>();
  vc->videoURL = foundation::URL::fileURL(clip("movie.mp4"));
  vc->loadViewIfNeeded();
  tap(*vc);
  vc.reset();
  // The reverse goes with the screen, and leaves no copy behind.
  ASSERT_TRUE(waitFor([] { return core::BackgroundWork::inFlight() == 0; }));
  env.runUntilIdle();
  EXPECT_TRUE(fs::is_empty(tmp()));
  EXPECT_TRUE(components::Toast::shownToasts().empty());
  EXPECT_FALSE(env.log().contains("Video reversed"));
  EXPECT_FALSE(env.log().contains("reverse failed"));
}

// With no video URL no player is made, and a tap leaves the loader hidden and the log empty.
TEST_F(RepeatVCTest, WithoutAMovieATapDoesNothing) {
  auto vc = open(std::nullopt);
  EXPECT_FALSE(vc->player);
  tap(*vc);
  env.runUntilIdle();
  EXPECT_TRUE(loaderHidden(*vc));
  EXPECT_FALSE(vc->reversVideoURL);
  EXPECT_TRUE(env.log().lines().empty());
}

}  // namespace
