/*
 * Checks that URL assets made from generated clips report their tracks, picture size, frame rate,
 * data rate, duration and stored orientation. It also checks that damaged, foreign or missing
 * inputs give an error in the AV domain, no tracks, zero duration and no export session. The last
 * test checks that asynchronous loading calls back off the main thread. Every clip is written
 * under the fixture's task environment home folder.
 */
#include "platform/av/asset.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/testing/outcome.h"
#include "tests/platform/av/av_test_util.h"

namespace {

using av::MediaType;

class AssetTest : public ::testing::Test {
 protected:
  // Gives each test its own home folder for clips, and the loop that runUntil drives.
  testing::TaskEnvironment env;
};

TEST_F(AssetTest, ReadsTracksAndTheirProperties) {
  testing::ClipSpec spec;
  spec.fps = 10;
  spec.seconds = 2;
  spec.audio = true;
  auto asset = av::URLAsset::make(avtest::makeClipIn(env, "a.mp4", spec));
  ASSERT_TRUE(asset->isReadable());
  auto video = asset->tracks(MediaType::Video);
  auto audio = asset->tracks(MediaType::Audio);
  ASSERT_EQ(video.size(), 1u);
  ASSERT_EQ(audio.size(), 1u);
  // The spec sets no picture size, so 64 × 48 is the size the clip maker is expected to produce.
  EXPECT_EQ(video[0]->naturalSize(), (av::Size{64, 48}));
  EXPECT_FLOAT_EQ(video[0]->nominalFrameRate(), 10.0f);
  EXPECT_GT(video[0]->estimatedDataRate(), 0.0f);
  // Ten pictures a second for two seconds gives an exact 2/1 track duration, while the asset's
  // duration is only held to within 50 ms.
  EXPECT_EQ(video[0]->timeRange().duration, av::Time(2, 1));
  EXPECT_TRUE(video[0]->preferredTransform().isIdentity());
  EXPECT_NEAR(asset->duration().seconds(), 2.0, 0.05);
  // The asset's duration must reach at least the end of the video track's range.
  EXPECT_GE(asset->duration(), video[0]->timeRange().end());
}

TEST_F(AssetTest, PreferredTransformReadsBackExactly) {
  // Each transform is written into a 0.2 s clip and must read back equal, not merely close.
  const av::AffineTransform cases[] = {
      {0, 1, -1, 0, 48, 0},       // portrait recording
      {-1, 0, 0, -1, 64, 48},     // upside down
      {0, -1, 1, 0, 0, 64},       // the other quarter turn
      {-1, 0, 0, 1, 64, 0},       // mirrored
      {1, 0, 0, 1, 12.5, -3.25},  // 16.16 fractions
  };
  int i = 0;
  for (const auto& t : cases) {
    testing::ClipSpec spec;
    spec.seconds = 0.2;
    spec.transform = t;
    // Even cases go into MPEG-4 files and odd ones into QuickTime files, so case 0 is t0.mp4 and
    // case 1 is t1.mov, and both containers are covered.
    spec.container = i % 2 ? "mov" : "mp4";
    auto asset = av::URLAsset::make(avtest::makeClipIn(env, "t" + std::to_string(i++) + "." + spec.container, spec));
    ASSERT_EQ(asset->tracks(MediaType::Video).size(), 1u);
    EXPECT_EQ(asset->tracks(MediaType::Video)[0]->preferredTransform(), t) << "case " << i;
  }
}

TEST_F(AssetTest, UnreadableFilesGiveAnErrorAndNoTracks) {
  auto dir = env.home().path();
  testing::ClipSpec spec;
  spec.faststart = false;  // index at the end, so cutting the file loses it
  auto good = avtest::makeClipIn(env, "good.mp4", spec);
  auto size = std::filesystem::file_size(good);
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  };
  // Keeps only the first half of the good file, e.g. 3000 bytes of a 6000-byte clip, so the
  // trailing index is lost.
  std::string head(size / 2, '\0');
  std::ifstream(good, std::ios::binary).read(head.data(), static_cast<std::streamsize>(head.size()));
  testing::ClipSpec mkv;
  mkv.container = "matroska";
  // Each entry fails in its own way: plain text, zero bytes, a plausible header followed by 500
  // filler bytes, a truncated clip, a container outside the accepted set, a path that does not
  // exist, and the folder itself.
  std::vector<std::filesystem::path> bad = {
      write("note.mp4", "just some text, not a movie"),
      write("empty.mov", ""),
      write("noise.mp4", std::string("\0\0\0\x18" "ftypmp42", 12) + std::string(500, '\x7f')),
      write("cut.mp4", head),
      avtest::makeClipIn(env, "other.mkv", mkv),  // a real video, but not a format taken from outside
      dir / "missing.mp4",
      dir,
  };
  for (auto& p : bad) {
    auto asset = av::URLAsset::make(p);
    EXPECT_FALSE(asset->isReadable()) << p;
    EXPECT_TRUE(asset->tracks().empty()) << p;
    ASSERT_TRUE(asset->loadError().has_value()) << p;
    EXPECT_EQ(asset->loadError()->domain, av::kAVErrorDomain);
    EXPECT_EQ(asset->duration(), av::Time::zero());
    // No export session can be made from any of these assets.
    EXPECT_FALSE(av::ExportSession::make(asset, av::kExportPresetHighestQuality)) << p;
  }
}

TEST_F(AssetTest, LoadsAsynchronouslyOnABackgroundQueue) {
  auto asset = av::URLAsset::make(avtest::makeClipIn(env, "a.mp4", testing::ClipSpec{}));
  testing::Outcome<bool> onMain;
  // The callback records whether it ran on the main thread; the loop below runs until it has been
  // called.
  asset->loadValuesAsynchronously([onMain] { onMain.set(core::isMainThread()); });
  ASSERT_TRUE(env.runUntil([&] { return onMain.done(); }));
  EXPECT_FALSE(onMain.get());
  // Once the load has finished, the video track is available.
  EXPECT_EQ(asset->tracks(MediaType::Video).size(), 1u);
}

}  // namespace
