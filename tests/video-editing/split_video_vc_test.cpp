// The split tool: equal parts, their thumbnails and exports kept by part index, the choice
// numbers that keep a late result of an earlier choice out, and a save told in one toast that names
// the parts that failed.
#include "video-editing/split_video_vc.h"

#include <numeric>

#include "editor_test_util.h"
#include "platform/core/dispatch.h"
#include "platform/testing/small_disk.h"
#include "video-editing/editor_services.h"

namespace {

using editortest::EditorTest;
using lumora::SplitVideoCVC;
using lumora::SplitVideoVC;
namespace fs = std::filesystem;

TEST(SegmentRangesTest, EqualPartsEndToEndWithTheLastEndingAtTheDuration) {
  auto ranges = SplitVideoVC::segmentRanges(av::Time(10, 1), 3);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].start, av::Time::zero());
  EXPECT_NEAR(ranges[0].end().seconds(), 10.0 / 3, 1e-9);
  EXPECT_EQ(ranges[1].start, ranges[0].end());
  EXPECT_NEAR(ranges[2].start.seconds(), 20.0 / 3, 1e-9);
  EXPECT_EQ(ranges[2].end(), av::Time(10, 1));
  EXPECT_TRUE(SplitVideoVC::segmentRanges(av::Time::indefinite(), 3).empty());
  EXPECT_TRUE(SplitVideoVC::segmentRanges(av::Time::zero(), 3).empty());
}

TEST(FailedPartsTextTest, NamesThePartsByNumberWithTheirCause) {
  const std::string full = "No space left on device";
  const struct {
    std::vector<std::pair<size_t, std::string>> failed;
    size_t total;
    std::string text;
  } cases[] = {
      {{{2, full}}, 3, "Part 2 failed: " + full},
      {{{2, full}, {3, full}}, 3, "Parts 2 and 3 failed: " + full},
      {{{1, full}, {2, full}, {3, full}}, 3, "All 3 parts failed: " + full},
      {{{2, full}, {4, full}, {6, full}}, 6, "Parts 2, 4 and 6 failed: " + full},
      {{{2, full}, {3, full}, {4, full}, {5, full}, {6, full}}, 6, "Parts 2 to 6 failed: " + full},
      {{{1, full}, {2, full}, {4, full}, {5, full}, {6, full}}, 6, "Parts 1, 2 and 4 to 6 failed: " + full},
      {{{1, "Invalid data"}, {2, full}, {3, full}},
       3,
       "Part 1 failed: Invalid data; Parts 2 and 3 failed: " + full},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitVideoVC::failedPartsText(c.failed, c.total), c.text);
}

class SplitVideoVCTest : public EditorTest {
 protected:
  std::shared_ptr<SplitVideoVC> open(std::optional<fs::path> movie) {
    auto vc = std::make_shared<SplitVideoVC>();
    if (movie) vc->videoURL = foundation::URL::fileURL(*movie);
    presentTool(vc, true);
    return vc;
  }
  static size_t finished(const SplitVideoVC& vc) {
    return static_cast<size_t>(std::count_if(vc.segmentURLs.begin(), vc.segmentURLs.end(), [](auto& u) { return u.has_value(); }));
  }
  bool allParts(SplitVideoVC& vc) {
    return waitFor([&] {
      return finished(vc) == static_cast<size_t>(vc.segmentCount) &&
             std::all_of(vc.segmentThumbnails.begin(), vc.segmentThumbnails.end(), [](auto& t) { return t != nullptr; }) &&
             vc.segmentThumbnails.size() == static_cast<size_t>(vc.segmentCount);
    });
  }
  std::shared_ptr<SplitVideoCVC> cell(SplitVideoVC& vc, int item) {
    auto collection = vc.collectionview.lock();
    collection->layoutIfNeeded();
    return std::dynamic_pointer_cast<SplitVideoCVC>(collection->cellForItem(ui::IndexPath::forItem(item, 0)));
  }
};

TEST_F(SplitVideoVCTest, TheFirstFrameStandsInUntilAChoiceAndThenPartsArriveByIndex) {
  auto movie = clip("movie.mp4", editortest::clipSettings(3, true));
  auto vc = open(movie);
  ASSERT_TRUE(waitFor([&] { return vc->segmentThumbnails.size() == 1; }));
  EXPECT_EQ(vc->segmentCount, 2);
  ASSERT_EQ(vc->segmentURLs.size(), 1u);
  EXPECT_EQ(vc->segmentURLs[0], vc->videoURL);
  ASSERT_TRUE(cell(*vc, 0));
  EXPECT_TRUE(cell(*vc, 0)->img_thumb.lock()->image());
  EXPECT_FALSE(cell(*vc, 1)->img_thumb.lock()->image());
  auto size = vc->sizeForItem(*vc->collectionview.lock(), ui::IndexPath::forItem(0, 0));
  const double width = vc->collectionview.lock()->bounds().size.width;
  EXPECT_EQ(size, (ui::Size{width * 0.5, width / 1.5}));

  vc->action_1by3();
  EXPECT_EQ(vc->segmentCount, 3);
  ASSERT_TRUE(allParts(*vc));
  env.runUntilIdle();
  EXPECT_EQ(env.log().count("✅ All segments exported successfully:"), 1u);
  EXPECT_EQ(env.log().count("👉 segment_"), 3u);
  std::vector<int> frames;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string name = vc->segmentURLs[static_cast<size_t>(i)]->lastPathComponent();
    EXPECT_EQ(name.rfind("segment_" + std::to_string(i) + "_", 0), 0u);
    EXPECT_EQ(name.size(), std::string("segment_0_").size() + 36 + 4);
    auto info = testing::inspectClip(vc->segmentURLs[static_cast<size_t>(i)]->filesystemPath());
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->videoDuration, 1.0, 0.15);
    EXPECT_TRUE(info->hasAudio);
    frames.insert(frames.end(), info->frameIndices.begin(), info->frameIndices.end());
    EXPECT_TRUE(cell(*vc, i)->img_thumb.lock()->image());
  }
  // The parts together show every picture once, in order.
  std::vector<int> expected(30);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(frames, expected);

  vc->action_save();
  ASSERT_TRUE(waitFor([&] { return !vc->isSaving(); }));
  EXPECT_EQ(env.log().count("✅ Saved video successfully: "), 3u);
  EXPECT_EQ(library().size(), 3u);
  // One toast tells the whole save.
  env.fastForwardBy(3 * lumora::kEditorToastDuration);
  EXPECT_EQ(toastTitles(), std::vector<std::string>{"✅ Saved video successfully"});

  // The parts stay while the screen may save them again, and a second save adds them as they are.
  EXPECT_EQ(filesIn(tmp(), "segment_"), 3u);
  vc->action_save();
  ASSERT_TRUE(waitFor([&] { return !vc->isSaving(); }));
  EXPECT_EQ(library().size(), 6u);
  EXPECT_FALSE(env.log().contains("again before saving"));
  // They go with the screen.
  std::weak_ptr<SplitVideoVC> gone = vc;
  root_->dismiss(false);
  vc.reset();
  env.runUntilIdle();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(filesIn(tmp(), "segment_"), 0u);
  EXPECT_TRUE(fs::exists(movie));
}

TEST_F(SplitVideoVCTest, LateResultsOfAnEarlierChoiceAndALateFirstFrameAreDropped) {
  auto movie = clip("movie.mp4", editortest::clipSettings(2));
  auto vc = std::make_shared<SplitVideoVC>();
  vc->videoURL = foundation::URL::fileURL(movie);
  vc->loadViewIfNeeded();  // the first-frame thumbnail is on its way
  vc->action_1by2();
  vc->action_1by4();  // before anything of the first choice came back
  EXPECT_EQ(vc->generation(), 2);
  ASSERT_TRUE(allParts(*vc));
  // Let every stray result of the first choice and the first frame come in.
  ASSERT_TRUE(waitFor([&] { return filesIn(tmp(), "segment_") >= 4 && core::BackgroundWork::inFlight() == 0; }));
  env.runUntilIdle();
  EXPECT_EQ(vc->segmentCount, 4);
  ASSERT_EQ(vc->segmentURLs.size(), 4u);
  ASSERT_EQ(vc->segmentThumbnails.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    auto info = testing::inspectClip(vc->segmentURLs[static_cast<size_t>(i)]->filesystemPath());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->frameIndices.front(), i * 5) << i;  // part i of four, not of two
  }
  EXPECT_EQ(env.log().count("✅ All segments exported successfully:"), 1u);
}

TEST_F(SplitVideoVCTest, NothingToSaveWithoutPartsAndSavingWhileExportingWaitsForEveryPart) {
  auto empty = open(std::nullopt);
  empty->action_1by3();
  EXPECT_EQ(empty->segmentCount, 3);
  empty->action_save();
  EXPECT_TRUE(env.log().contains("⚠️ No split videos to save."));
  EXPECT_EQ(toastTitles(), std::vector<std::string>{"Failed to save video"});
  root_->dismiss(false);
  env.runUntilIdle();

  // A file that is not a movie: no first frame, two empty cells, nothing to save.
  auto corrupt = open(junk("corrupt.mp4"));
  env.log().clear();
  ASSERT_TRUE(waitFor([&] { return core::BackgroundWork::inFlight() == 0; }));
  env.runUntilIdle();
  EXPECT_TRUE(corrupt->segmentURLs.empty());
  EXPECT_EQ(corrupt->numberOfItems(*corrupt->collectionview.lock(), 0), 2);
  corrupt->action_save();
  EXPECT_TRUE(env.log().contains("⚠️ No split videos to save."));
  root_->dismiss(false);
  env.runUntilIdle();

  // A save while the parts still export waits for them, under the loader, and then adds every one.
  auto vc = open(clip("movie.mp4", editortest::clipSettings(3)));
  auto loader = vc->view_loader.lock();
  ASSERT_TRUE(loader);
  EXPECT_TRUE(loader->isHidden());
  vc->action_1by6();
  EXPECT_TRUE(vc->isExporting());
  EXPECT_FALSE(loader->isHidden());
  env.log().clear();
  components::Toast::hideCurrent();
  const size_t toastsBefore = toastTitles().size();
  vc->action_save();
  EXPECT_LT(finished(*vc), 6u);
  ASSERT_TRUE(waitFor([&] { return env.log().count("✅ Saved video successfully: ") == 6; }));
  env.runUntilIdle();
  EXPECT_FALSE(vc->isExporting());
  EXPECT_TRUE(loader->isHidden());
  EXPECT_EQ(library().size(), 6u);
  EXPECT_FALSE(env.log().contains("⚠️ No split videos to save."));
  env.fastForwardBy(7 * lumora::kEditorToastDuration);
  const auto titles = toastTitles();
  EXPECT_EQ(std::vector<std::string>(titles.begin() + static_cast<long>(toastsBefore), titles.end()),
            std::vector<std::string>{"✅ Saved video successfully"});
}

// A full temporary folder: every part fails. The end of the exports says so in one toast; a save
// exports them once more and then tells, in one toast, that all failed and why. Nothing is stored
// and no half-written part stays behind.
TEST_F(SplitVideoVCTest, PartsThatFailToExportAreNamedAndNothingPartialStays) {
  if (!testing::SmallDisk::available()) GTEST_SKIP() << "mounting a small disk needs root";
  auto movie = clip("movie.mp4", testing::largeClipSpec(2));
  testing::SmallDisk disk(tmp());
  ASSERT_TRUE(disk.mounted());
  auto vc = open(movie);
  vc->action_1by2();
  ASSERT_TRUE(waitFor([&] { return !vc->isExporting(); }));
  env.runUntilIdle();
  EXPECT_TRUE(vc->view_loader.lock()->isHidden());
  EXPECT_EQ(env.log().count("❌ Part 1 of 2 failed: No space left on device"), 1u);
  EXPECT_EQ(env.log().count("❌ Part 2 of 2 failed: No space left on device"), 1u);
  vc->action_save();
  EXPECT_TRUE(env.log().contains("⏳ Exporting parts 1 and 2 again before saving."));
  ASSERT_TRUE(waitFor([&] { return !vc->isExporting() && !vc->isSaving(); }));
  env.runUntilIdle();
  EXPECT_EQ(env.log().count("❌ Part 2 of 2 failed: No space left on device"), 2u);
  EXPECT_TRUE(env.log().contains("❌ Failed to save video. All 2 parts failed: No space left on device"));
  EXPECT_FALSE(env.log().contains("⚠️ No split videos to save."));
  env.fastForwardBy(5 * lumora::kEditorToastDuration);
  std::vector<std::string> shown;
  for (const auto& t : components::Toast::shownToasts()) shown.push_back(t->title() + " / " + t->subtitle());
  EXPECT_EQ(shown,
            (std::vector<std::string>{"Failed to export video / All 2 parts failed: No space left on device",
                                      "Failed to save video / All 2 parts failed: No space left on device"}));
  EXPECT_TRUE(library().empty());
  EXPECT_TRUE(fs::is_empty(tmp()));
}

// A photo library with room for one part of three: the parts are added one after the other, so the
// first is stored whole; one toast says how many were saved and names the others with the cause,
// and the log names each by number. The refused parts' files go (they would hold the room the user
// has to free), and once there is room again a second save exports them anew and stores every part.
TEST_F(SplitVideoVCTest, APartialSaveNamesThePartsThatFailedAndASecondSaveExportsThemAgain) {
  if (!testing::SmallDisk::available()) GTEST_SKIP() << "mounting a small disk needs root";
  auto vc = open(clip("movie.mp4", testing::largeClipSpec(3)));
  vc->action_1by3();
  ASSERT_TRUE(allParts(*vc));
  std::uintmax_t largest = 0;
  for (const auto& part : vc->segmentURLs) largest = std::max(largest, fs::file_size(part->filesystemPath()));
  auto disk = std::make_unique<testing::SmallDisk>(photos::PhotoLibrary::folder(), largest);
  ASSERT_TRUE(disk->mounted());
  components::Toast::hideCurrent();
  const size_t toastsBefore = components::Toast::shownToasts().size();

  vc->action_save();
  vc->action_save();  // while the first save runs: ignored
  ASSERT_TRUE(waitFor([&] { return !vc->isSaving(); }));
  env.runUntilIdle();
  EXPECT_EQ(library().size(), 1u);
  EXPECT_EQ(env.log().count("✅ Saved video successfully: "), 1u);
  EXPECT_EQ(env.log().count("❌ Error saving video: No space left on device"), 2u);
  EXPECT_EQ(env.log().count("❌ Part 2 of 3 failed: No space left on device"), 1u);
  EXPECT_EQ(env.log().count("❌ Part 3 of 3 failed: No space left on device"), 1u);
  EXPECT_TRUE(env.log().contains("⚠️ Saved 1 of 3 parts. Parts 2 and 3 failed: No space left on device"));
  env.fastForwardBy(3 * lumora::kEditorToastDuration);
  auto shown = components::Toast::shownToasts();
  ASSERT_EQ(shown.size(), toastsBefore + 1);
  EXPECT_EQ(shown.back()->title(), "Saved 1 of 3 parts");
  EXPECT_EQ(shown.back()->subtitle(), "Parts 2 and 3 failed: No space left on device");
  EXPECT_EQ(shown.back()->position(), components::ToastPosition::Top);
  EXPECT_TRUE(fs::exists(vc->segmentURLs[0]->filesystemPath()));
  EXPECT_FALSE(fs::exists(vc->segmentURLs[1]->filesystemPath()));
  EXPECT_FALSE(fs::exists(vc->segmentURLs[2]->filesystemPath()));

  // Room again: the save exports the two parts anew under the loader, then stores all three.
  disk.reset();
  env.log().clear();
  vc->action_save();
  EXPECT_TRUE(env.log().contains("⏳ Exporting parts 2 and 3 again before saving."));
  EXPECT_FALSE(vc->view_loader.lock()->isHidden());
  ASSERT_TRUE(waitFor([&] { return !vc->isExporting() && !vc->isSaving(); }));
  env.runUntilIdle();
  EXPECT_TRUE(vc->view_loader.lock()->isHidden());
  EXPECT_FALSE(env.log().contains("not compatible"));
  EXPECT_EQ(env.log().count("✅ Saved video successfully: "), 3u);
  ASSERT_EQ(library().size(), 3u);
  std::vector<int> firstFrames;
  for (const auto& file : library()) {
    auto info = testing::inspectClip(file);
    ASSERT_TRUE(info);
    firstFrames.push_back(info->frameIndices.front());
  }
  std::sort(firstFrames.begin(), firstFrames.end());
  EXPECT_EQ(firstFrames, (std::vector<int>{0, 10, 20}));
  env.fastForwardBy(3 * lumora::kEditorToastDuration);
  EXPECT_EQ(toastTitles().back(), "✅ Saved video successfully");
  EXPECT_EQ(filesIn(tmp(), "segment_"), 3u);
}

// Before a choice the save adds the picked movie itself: a full library refuses it, and the movie,
// which is the user's own and no export, stays where it is.
TEST_F(SplitVideoVCTest, APickedMovieAFullLibraryRefusesStaysWhereItIs) {
  if (!testing::SmallDisk::available()) GTEST_SKIP() << "mounting a small disk needs root";
  auto movie = clip("movie.mp4", testing::largeClipSpec(1));
  testing::SmallDisk disk(photos::PhotoLibrary::folder());
  ASSERT_TRUE(disk.mounted());
  auto vc = open(movie);
  ASSERT_TRUE(waitFor([&] { return vc->segmentURLs.size() == 1; }));
  vc->action_save();
  ASSERT_TRUE(waitFor([&] { return !vc->isSaving(); }));
  env.runUntilIdle();
  EXPECT_TRUE(fs::exists(movie));
  EXPECT_TRUE(env.log().contains("❌ Failed to save video. No space left on device"));
  ASSERT_FALSE(toastTitles().empty());
  EXPECT_EQ(components::Toast::shownToasts().back()->subtitle(), "No space left on device");
}

}  // namespace
