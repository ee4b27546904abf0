// The split tool: equal parts, their thumbnails and exports kept by part index, the choice
// numbers that keep a late result of an earlier choice out, and a save told in one toast that names
// the parts that failed.
#include "video-editing/split_video_vc.h"

#include <fstream>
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

  // The parts stay while the screen is open, but a second save stores nothing twice: it says so.
  EXPECT_EQ(filesIn(tmp(), "segment_"), 3u);
  vc->action_save();
  ASSERT_TRUE(waitFor([&] { return !vc->isSaving(); }));
  env.runUntilIdle();
  EXPECT_EQ(library().size(), 3u);
  EXPECT_FALSE(env.log().contains("again before saving"));
  EXPECT_TRUE(env.log().contains("✅ Already saved. All 3 parts are in the library."));
  ASSERT_EQ(toastTitles().size(), 2u);
  EXPECT_EQ(toastTitles().back(), "Already saved");
  EXPECT_EQ(components::Toast::shownToasts().back()->subtitle(), "All 3 parts are in the library");
  // A new choice starts afresh: its parts are new files, and stored.
  env.fastForwardBy(lumora::kEditorToastDuration);
  vc->action_1by2();
  ASSERT_TRUE(allParts(*vc));
  vc->action_save();
  ASSERT_TRUE(waitFor([&] { return !vc->isSaving(); }));
  EXPECT_EQ(library().size(), 5u);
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

// A photo library that fills up: with room for the first part only, the parts are added one after
// the other, so the first is stored whole; one toast says how many were saved and names the others
// with the cause, and the log names each by number. The refused parts' files go (they would hold
// the room the user has to free). Once another file is deleted from the library's disk, a later
// save exports the refused parts anew and stores only them, so the library ends with every part
// once, and says what it stored and what was there before; a further save adds nothing and says so.
// A temporary folder full meanwhile fails the new exports, and the part stored before is not
// stored again.
TEST_F(SplitVideoVCTest, ALaterSaveStoresOnlyThePartsTheLibraryLacks) {
  if (!testing::SmallDisk::available()) GTEST_SKIP() << "mounting a small disk needs root";
  struct Case {
    int parts;
    bool fullTemporaryFolderMeanwhile;
    std::string failed;  // the first save's subtitle
    std::string savedLater;
  };
  const std::string full = "No space left on device";
  const Case cases[] = {
      {3, false, "Parts 2 and 3 failed: " + full, "Saved parts 2 and 3; part 1 was saved before"},
      {2, true, "Part 2 failed: " + full, "Saved part 2; part 1 was saved before"},
      {4, false, "Parts 2 to 4 failed: " + full, "Saved parts 2 to 4; part 1 was saved before"},
  };
  testing::ClipSpec spec = testing::largeClipSpec(3);
  spec.fps = 12;  // 36 pictures: whole pictures in every part of two, three or four
  const auto movie = clip("movie.mp4", spec);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts);
    auto vc = open(movie);
    if (c.parts == 2) vc->action_1by2();
    if (c.parts == 3) vc->action_1by3();
    if (c.parts == 4) vc->action_1by4();
    ASSERT_TRUE(allParts(*vc));
    std::uintmax_t largest = 0, all = 0;
    for (const auto& part : vc->segmentURLs) {
      largest = std::max(largest, fs::file_size(part->filesystemPath()));
      all += fs::file_size(part->filesystemPath());
    }
    // Another file of the user's takes the library's disk but for room for one part.
    const std::uintmax_t other = all + 4096 * static_cast<std::uintmax_t>(c.parts + 1);
    testing::SmallDisk disk(photos::PhotoLibrary::folder(), (other + 4095) / 4096 * 4096 + largest);
    ASSERT_TRUE(disk.mounted());
    const fs::path otherFile = photos::PhotoLibrary::folder() / "other-file";
    std::ofstream(otherFile, std::ios::binary) << std::string(other, 'x');
    ASSERT_EQ(fs::file_size(otherFile), other);
    components::Toast::hideCurrent();
    env.log().clear();
    auto lastToast = [] {
      auto toast = components::Toast::shownToasts().back();
      return toast->title() + " / " + toast->subtitle();
    };
    auto save = [&] {
      env.fastForwardBy(lumora::kEditorToastDuration);
      const size_t toasts = components::Toast::shownToasts().size();
      vc->action_save();
      ASSERT_TRUE(waitFor([&] { return components::Toast::shownToasts().size() == toasts + 1; }));
      EXPECT_FALSE(vc->isSaving());
    };

    save();
    EXPECT_EQ(lastToast(), "Saved 1 of " + std::to_string(c.parts) + " parts / " + c.failed);
    EXPECT_TRUE(env.log().contains("⚠️ Saved 1 of " + std::to_string(c.parts) + " parts. " + c.failed));
    for (int part = 2; part <= c.parts; ++part)
      EXPECT_EQ(env.log().count("❌ Part " + std::to_string(part) + " of " + std::to_string(c.parts) +
                                " failed: " + full),
                1u);
    EXPECT_EQ(library().size(), 1u);
    EXPECT_TRUE(fs::exists(vc->segmentURLs[0]->filesystemPath()));
    for (int part = 1; part < c.parts; ++part)
      EXPECT_FALSE(fs::exists(vc->segmentURLs[static_cast<size_t>(part)]->filesystemPath()));

    // The user makes room.
    fs::remove(otherFile);
    if (c.fullTemporaryFolderMeanwhile) {
      testing::SmallDisk tmpDisk(tmp());
      ASSERT_TRUE(tmpDisk.mounted());
      save();
      // Nothing stored this time; the part stored before is not stored again.
      EXPECT_EQ(lastToast(), "Failed to save video / " + c.failed);
      EXPECT_EQ(library().size(), 1u);
    }
    env.log().clear();
    save();
    EXPECT_EQ(lastToast(), "✅ Saved video successfully / " + c.savedLater);
    EXPECT_TRUE(env.log().contains("again before saving."));
    EXPECT_EQ(env.log().count("✅ Saved video successfully: "), static_cast<size_t>(c.parts - 1));
    EXPECT_TRUE(vc->view_loader.lock()->isHidden());
    // Every part once, told by the pictures in the library's files.
    std::vector<int> frames;
    for (const auto& file : library()) {
      auto info = testing::inspectClip(file);
      ASSERT_TRUE(info);
      frames.insert(frames.end(), info->frameIndices.begin(), info->frameIndices.end());
    }
    std::sort(frames.begin(), frames.end());
    std::vector<int> each(36);
    std::iota(each.begin(), each.end(), 0);
    EXPECT_EQ(frames, each);
    EXPECT_EQ(library().size(), static_cast<size_t>(c.parts));

    save();
    EXPECT_EQ(lastToast(), "Already saved / All " + std::to_string(c.parts) + " parts are in the library");
    EXPECT_EQ(library().size(), static_cast<size_t>(c.parts));
    root_->dismiss(false);
    env.runUntilIdle();
  }
}

// The picked movie, saved before any choice, counts the same way: a second save adds nothing.
TEST_F(SplitVideoVCTest, ThePickedMovieIsNotStoredTwice) {
  auto vc = open(clip("movie.mp4"));
  ASSERT_TRUE(waitFor([&] { return vc->segmentURLs.size() == 1; }));
  vc->action_save();
  ASSERT_TRUE(waitFor([&] { return !vc->isSaving(); }));
  env.fastForwardBy(lumora::kEditorToastDuration);
  vc->action_save();
  env.runUntilIdle();
  EXPECT_FALSE(vc->isSaving());
  EXPECT_EQ(library().size(), 1u);
  EXPECT_EQ(toastTitles(), (std::vector<std::string>{"✅ Saved video successfully", "Already saved"}));
  EXPECT_EQ(components::Toast::shownToasts().back()->subtitle(), "The video is in the library");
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
