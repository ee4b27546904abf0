/*
 * Runs export sessions over generated clips and compositions and inspects the files they write:
 * frame indices, durations, sound, size and stored orientation for each preset. It covers time
 * ranges, reversal, speed changes, and video compositions that crop, pad, turn or mirror. It
 * checks that size limits, existing outputs, and damaged or lying inputs fail without leaving a
 * file, and that cancellation, shutdown and the concurrent export cap behave. Tests that change
 * engine budgets or limits put them back through a local guard whose destructor runs even when an
 * assertion ends the test early.
 */
#include "platform/av/export_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>

#include "platform/av/export_engine.h"
#include "platform/av/image_generator.h"
#include "platform/av/mutable_composition.h"
#include "platform/av/testing/compositions.h"
#include "platform/av/testing/crafted_media.h"
#include "platform/core/shutdown.h"
#include "platform/testing/outcome.h"
#include "tests/platform/av/av_test_util.h"

namespace {

using av::MediaType;
using av::Time;
using av::TimeRange;
namespace fs = std::filesystem;

class ExportTest : public ::testing::Test {
 protected:
  fs::path clip(const std::string& name, testing::ClipSpec spec) { return avtest::makeClipIn(env, name, spec); }
  // Long and detailed enough that its export is still running when the test acts on it.
  fs::path busyClip(const std::string& name) {
    // 320 × 240 at 30 fps for 4 s, with texture, is 120 detailed pictures to encode.
    testing::ClipSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.fps = 30;
    spec.seconds = 4;
    spec.texture = true;
    return clip(name, spec);
  }
  // Creates the out folder on demand; out("") yields that folder with a trailing separator, so its
  // parent_path() is the folder itself, which is what the leftover-file checks list.
  fs::path out(const std::string& name) {
    auto dir = env.home().path() / "out";
    fs::create_directories(dir);
    return dir / name;
  }
  std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }
  static std::vector<int> range(int from, int to) {  // inclusive, either direction
    std::vector<int> v;
    // The step follows the direction, so range(3, 6) is 3, 4, 5, 6, range(29, 0) counts down
    // through 30 values, and from == to gives a single value.
    for (int i = from;; i += from <= to ? 1 : -1) {
      v.push_back(i);
      if (i == to) break;
    }
    return v;
  }

  testing::TaskEnvironment env;
};

TEST_F(ExportTest, PresetsWritePlayableFilesOfTheSameClip) {
  testing::ClipSpec spec;
  spec.audio = true;
  // A quarter-turn orientation, so each preset's stored transform can be checked; the checks below
  // expect ten pictures over one second at 64 pixels wide.
  spec.transform = {0, 1, -1, 0, 48, 0};
  auto src = clip("src.mov", spec);
  struct Case {
    const char* preset;
    const char* type;
    const char* name;
  } cases[] = {
      {av::kExportPresetPassthrough, av::kFileTypeMPEG4, "pass.mp4"},
      {av::kExportPresetHighestQuality, av::kFileTypeMPEG4, "high.mp4"},
      {av::kExportPresetHighestQuality, av::kFileTypeQuickTimeMovie, "high.mov"},
      {av::kExportPresetMediumQuality, av::kFileTypeMPEG4, "medium.mp4"},
  };
  for (auto& c : cases) {
    // Each case opens its own asset on the same source file.
    auto s = avtest::session(av::URLAsset::make(src), c.preset, out(c.name), c.type);
    ASSERT_TRUE(s);
    s->setShouldOptimizeForNetworkUse(true);
    ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Completed) << c.name << " " << s->error()->localizedDescription;
    // A completed export must also carry no error and report full progress.
    EXPECT_FALSE(s->error());
    EXPECT_FLOAT_EQ(s->progress(), 1.0f);
    auto info = testing::inspectClip(out(c.name));
    ASSERT_TRUE(info) << c.name;
    // Every preset, the copying one included, must keep all ten pictures in order.
    EXPECT_EQ(info->frameIndices, range(0, 9)) << c.name;
    EXPECT_NEAR(info->videoDuration, 1.0, 0.02) << c.name;
    EXPECT_TRUE(info->hasAudio) << c.name;
    EXPECT_NEAR(info->audioDuration, 1.0, 0.05) << c.name;
    // The orientation is stored as a transform rather than applied to the pixels, so the width
    // stays 64.
    EXPECT_EQ(info->transform, spec.transform) << c.name;
    EXPECT_EQ(info->width, 64);
  }
  // The library reads its own output back the same way.
  auto again = av::URLAsset::make(out("high.mov"));
  EXPECT_EQ(again->tracks(MediaType::Video).front()->preferredTransform(), spec.transform);
}

TEST_F(ExportTest, MediumQualityFitsLargePicturesIntoItsBox) {
  testing::ClipSpec spec;
  spec.width = 1280;
  spec.height = 720;
  spec.fps = 2;
  // A 1280 × 720 source must come out 960 × 540, scaled by three quarters with its shape kept.
  auto s = avtest::session(av::URLAsset::make(clip("hd.mp4", spec)), av::kExportPresetMediumQuality, out("m.mp4"));
  ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Completed);
  auto info = testing::inspectClip(out("m.mp4"));
  EXPECT_EQ(info->width, 960);
  EXPECT_EQ(info->height, 540);
  EXPECT_EQ(info->frameIndices, range(0, 1));
}

TEST_F(ExportTest, TimeRangeKeepsOnlyThatPart) {
  testing::ClipSpec spec;
  spec.audio = true;
  auto src = clip("src.mp4", spec);
  for (const char* preset : {av::kExportPresetHighestQuality, av::kExportPresetPassthrough}) {
    auto name = std::string(preset) + ".mp4";
    auto s = avtest::session(av::URLAsset::make(src), preset, out(name));
    // Start 0.3 s, length 0.4 s: at ten pictures a second that is pictures 3 to 6.
    s->setTimeRange(TimeRange(Time(3, 10), Time(4, 10)));
    ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Completed) << preset;
    auto asset = av::URLAsset::make(out(name));
    EXPECT_NEAR(asset->duration().seconds(), 0.4, 0.05) << preset;
    // Only the re-encoding preset is checked picture by picture; the copy is checked by duration
    // alone.
    if (std::string(preset) == av::kExportPresetHighestQuality) {
      EXPECT_EQ(testing::inspectClip(out(name))->frameIndices, range(3, 6));
    }
  }
}

// Wraps the testing helper that builds a reversed composition and, when asked, keeps the source's
// orientation on its video track.
std::shared_ptr<av::MutableComposition> reversed(const std::shared_ptr<av::URLAsset>& src, bool keepOrientation) {
  return testing::reversedComposition(src, keepOrientation);
}

TEST_F(ExportTest, ReversedSliceCompositionPlaysBackwardsAndKeepsOrientation) {
  testing::ClipSpec spec;
  spec.fps = 30;
  spec.audio = true;
  spec.transform = {0, 1, -1, 0, 48, 0};
  auto src = av::URLAsset::make(clip("portrait.mov", spec));
  auto comp = reversed(src, true);
  // The one-second 30 fps source becomes 30 segments, one for each of its 30 pictures.
  EXPECT_EQ(comp->tracks(MediaType::Video).front()->segments().size(), 30u);
  auto s = avtest::session(comp, av::kExportPresetHighestQuality, out("rev.mov"), av::kFileTypeQuickTimeMovie);
  s->setShouldOptimizeForNetworkUse(true);
  ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Completed);
  auto info = testing::inspectClip(out("rev.mov"));
  ASSERT_TRUE(info);
  // Pictures come out from 29 down to 0, while the sound still lasts about one second.
  EXPECT_EQ(info->frameIndices, range(29, 0));
  EXPECT_EQ(info->transform, spec.transform);
  EXPECT_TRUE(info->hasAudio);
  EXPECT_NEAR(info->audioDuration, 1.0, 0.05);
  // Without the transform set on the composition track the frames come out as stored.
  auto plain = avtest::session(reversed(src, false), av::kExportPresetHighestQuality, out("plain.mov"));
  ASSERT_EQ(avtest::runExport(env, plain), av::ExportStatus::Completed);
  EXPECT_TRUE(testing::inspectClip(out("plain.mov"))->transform.isIdentity());
}

TEST_F(ExportTest, ReverseDecodesEachGroupOfPicturesOnceInBoundedMemory) {
  testing::ClipSpec spec;
  spec.fps = 30;
  spec.seconds = 10;
  spec.gop = 30;
  auto src = av::URLAsset::make(clip("long.mp4", spec));
  auto s = avtest::session(reversed(src, false), av::kExportPresetHighestQuality, out("rev.mp4"));
  ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Completed);
  // Ten seconds at 30 fps with a key frame every 30 pictures is ten groups; reversing must decode
  // each group once, 300 pictures in all, and hold no more than one group plus one picture at a
  // time.
  auto stats = s->stats();
  EXPECT_EQ(stats.gopDecodes, 10u);
  EXPECT_EQ(stats.decodedFrames, 300u);
  EXPECT_LE(stats.peakHeldFrames, 31u);
  EXPECT_EQ(stats.outputFrames, 300u);
  // Played forwards, the same clip is decoded in one pass.
  auto plain = avtest::session(src, av::kExportPresetHighestQuality, out("plain.mp4"));
  ASSERT_EQ(avtest::runExport(env, plain), av::ExportStatus::Completed);
  // Played forwards, the whole clip is a single decoding pass.
  EXPECT_EQ(plain->stats().gopDecodes, 1u);
  EXPECT_EQ(plain->stats().decodedFrames, 300u);
  EXPECT_LE(plain->stats().peakHeldFrames, 31u);
  // The indices wrap at 256, e.g. 299 becomes 43 and 256 becomes 0, and then 255 follows.
  auto expected = range(299, 0);
  for (int& i : expected) i &= 255;  // the pattern holds eight bits
  EXPECT_EQ(testing::inspectClip(out("rev.mp4"))->frameIndices, expected);
}

TEST_F(ExportTest, ScaledTimePlaysPictureAndSoundAtTheNewSpeed) {
  testing::ClipSpec spec;
  spec.audio = true;
  auto src = av::URLAsset::make(clip("src.mp4", spec));
  for (double speed : {0.2, 0.5, 2.0}) {
    auto comp = av::MutableComposition::make();
    Time d = src->tracks(MediaType::Video).front()->timeRange().duration;
    // The output length is the source length divided by the speed: 1 s at 0.2 becomes 5 s, and at
    // 2.0 it becomes 0.5 s.
    Time target = d.multiplyByFloat64(1.0 / speed);
    // Picture and sound are scaled the same way so they stay in step.
    for (auto type : {MediaType::Video, MediaType::Audio}) {
      auto t = comp->addMutableTrack(type);
      ASSERT_FALSE(t->insertTimeRange(TimeRange(Time::zero(), d), src->tracks(type).front(), Time::zero()));
      t->scaleTimeRange(TimeRange(Time::zero(), d), target);
    }
    auto name = "speed" + std::to_string(speed) + ".mp4";
    auto s = avtest::session(comp, av::kExportPresetHighestQuality, out(name));
    ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Completed) << speed;
    auto info = testing::inspectClip(out(name));
    EXPECT_NEAR(info->videoDuration, 1.0 / speed, 0.02) << speed;
    EXPECT_NEAR(info->audioDuration, 1.0 / speed, 0.06) << speed;
    // The clip's tone is expected near 440 Hz at every speed.
    EXPECT_NEAR(info->audioPitchHz, 440, 15) << "tempo changes, pitch stays: " << speed;
    // Every source picture is kept in order, whether stretched or sped up.
    EXPECT_EQ(info->frameIndices, range(0, 9)) << speed;
  }
}

TEST_F(ExportTest, VideoCompositionCropsOrPadsIntoTheRenderSize) {
  auto src = av::URLAsset::make(clip("src.mp4", testing::ClipSpec{}));
  auto video = src->tracks(MediaType::Video).front();
  struct Case {
    double m;  // frame height
    const char* name;
  } cases[] = {{36, "band.mp4"}, {80, "tall.mp4"}};
  for (auto& c : cases) {
    // y is the vertical offset that centres the 48-row picture. For 36 rows y = 6, so shifting up
    // by 6 keeps the middle band; for 80 rows y = −16, so the picture moves down 16 and leaves
    // 16-row bands above and below.
    double y = (48 - c.m) / 2;
    auto vc = std::make_shared<av::VideoComposition>();
    vc->renderSize = {64, c.m};
    // A 1/30 frame duration makes 30 output pictures from the one-second source.
    vc->frameDuration = Time(1, 30);
    auto ins = std::make_shared<av::VideoCompositionInstruction>();
    ins->timeRange = TimeRange(Time::zero(), src->duration());
    auto li = av::VideoCompositionLayerInstruction::make(video);
    li->setTransform(av::AffineTransform::translation(0, -y), Time::zero());
    ins->layerInstructions.push_back(li);
    ins->backgroundColor = av::Color{0, 1, 0, 1};
    vc->instructions.push_back(ins);
    auto s = avtest::session(src, av::kExportPresetHighestQuality, out(c.name));
    s->setVideoComposition(vc);
    ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Completed) << c.name;
    auto info = testing::inspectClip(out(c.name));
    EXPECT_EQ(info->width, 64);
    EXPECT_EQ(info->height, static_cast<int>(c.m));
    EXPECT_EQ(info->videoFrames, 30) << "30 pictures a second";
    if (c.m < 48) {
      // With 30 outputs made from ten pictures, the first output shows picture 0 and the thirtieth
      // shows picture 9.
      EXPECT_EQ(info->frameIndices[0], 0);
      EXPECT_EQ(info->frameIndices[29], 9);
    }
  }
  // The tall frame has bands of the background colour (green) above and below the picture.
  av::ImageGenerator gen(av::URLAsset::make(out("tall.mp4")));
  auto img = gen.copyImage(Time::zero());
  ASSERT_TRUE(img);
  // Rows 2 and 77 lie in the top (0–15) and bottom (64–79) bands; pixels are four bytes each, so
  // row 77 at column 32 starts at byte (77 · 64 + 32) · 4 = 19840.
  for (int row : {2, 77}) {
    const uint8_t* px = &img->image.pixels[(row * 64 + 32) * 4];
    EXPECT_LT(px[0], 40) << row;
    EXPECT_GT(px[1], 200) << row;
    EXPECT_LT(px[2], 40) << row;
  }
}

TEST_F(ExportTest, FileLengthLimitIsMetOverTheWholeDurationOrTheExportFails) {
  testing::ClipSpec spec;
  spec.width = 320;
  spec.height = 240;
  spec.fps = 15;
  spec.seconds = 3;
  spec.texture = true;
  spec.audio = true;
  auto src = clip("busy.mp4", spec);
  auto full = avtest::session(av::URLAsset::make(src), av::kExportPresetHighestQuality, out("full.mp4"));
  // The unrestricted export sets the reference size that the limits are derived from.
  ASSERT_EQ(avtest::runExport(env, full), av::ExportStatus::Completed);
  auto fullSize = static_cast<int64_t>(fs::file_size(out("full.mp4")));
  // fits says whether the limit can be met: half the full size by re-encoding, but neither a third
  // by copying nor 4000 bytes.
  struct Case {
    const char* preset;
    int64_t limit;
    bool fits;
  } cases[] = {
      {av::kExportPresetHighestQuality, fullSize / 2, true},
      {av::kExportPresetMediumQuality, fullSize / 2, true},
      // A copy cannot shrink, and a few kilobytes cannot hold three seconds of anything.
      {av::kExportPresetPassthrough, fullSize / 3, false},
      {av::kExportPresetHighestQuality, 4000, false},
  };
  int n = 0;
  for (auto& c : cases) {
    auto name = "lim" + std::to_string(n++) + ".mp4";
    auto s = avtest::session(av::URLAsset::make(src), c.preset, out(name));
    s->setFileLengthLimit(c.limit);
    s->setShouldOptimizeForNetworkUse(true);
    auto status = avtest::runExport(env, s);
    if (!c.fits) {
      EXPECT_EQ(status, av::ExportStatus::Failed) << name;
      ASSERT_TRUE(s->error()) << name;
      EXPECT_EQ(s->error()->code, av::kAVErrorMaximumFileSizeReached) << name;
      EXPECT_FALSE(fs::exists(out(name))) << "never a file cut short: " << name;
      continue;
    }
    ASSERT_EQ(status, av::ExportStatus::Completed) << name;
    // A met limit must hold for the whole file while keeping all 15 × 3 = 45 pictures and about
    // three seconds of sound, so stopping early does not count.
    EXPECT_LE(static_cast<int64_t>(fs::file_size(out(name))), c.limit) << name;
    auto info = testing::inspectClip(out(name));
    ASSERT_TRUE(info) << name;
    EXPECT_EQ(info->videoFrames, 45) << "every picture kept: " << name;
    EXPECT_NEAR(info->audioDuration, 3.0, 0.1) << name;
  }
}

TEST_F(ExportTest, AnExistingOutputFailsAndIsLeftAlone) {
  auto src = clip("src.mp4", testing::ClipSpec{});
  // Writes a small file that the export must not touch.
  std::ofstream(out("taken.mp4")) << "mine";
  auto s = avtest::session(av::URLAsset::make(src), av::kExportPresetHighestQuality, out("taken.mp4"));
  ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Failed);
  ASSERT_TRUE(s->error());
  EXPECT_EQ(s->error()->code, av::kAVErrorFileAlreadyExists);
  std::string content;
  std::ifstream(out("taken.mp4")) >> content;
  EXPECT_EQ(content, "mine");
  // Only the pre-existing file is in the output folder, so no partial or temporary file remains.
  EXPECT_EQ(filesIn(out("").parent_path()).size(), 1u);
}

TEST_F(ExportTest, FailuresLeaveNoFileBehind) {
  testing::ClipSpec spec;
  spec.faststart = true;
  spec.seconds = 2;
  auto good = clip("good.mp4", spec);
  // Index intact, samples cut off: readable header, damaged body.
  auto cut = env.home().path() / "clips" / "cut.mp4";
  // Cutting to two thirds keeps the front-loaded index but loses later samples, so the asset opens
  // and the export fails part way through.
  fs::copy_file(good, cut);
  fs::resize_file(cut, fs::file_size(good) * 2 / 3);
  auto asset = av::URLAsset::make(cut);
  auto s = avtest::session(asset, av::kExportPresetHighestQuality, out("x.mp4"));
  ASSERT_TRUE(s);
  ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Failed);
  ASSERT_TRUE(s->error());
  EXPECT_EQ(s->error()->domain, av::kAVErrorDomain);
  // No file type, and a folder that does not exist.
  auto noType = av::ExportSession::make(av::URLAsset::make(good), av::kExportPresetHighestQuality);
  // Without an output file type, the export fails.
  noType->setOutputURL(out("y.mp4"));
  EXPECT_EQ(avtest::runExport(env, noType), av::ExportStatus::Failed);
  auto noDir = avtest::session(av::URLAsset::make(good), av::kExportPresetHighestQuality, out("none") / "z.mp4");
  EXPECT_EQ(avtest::runExport(env, noDir), av::ExportStatus::Failed);
  // None of the three failures has left a file in the output folder.
  EXPECT_TRUE(filesIn(out("").parent_path()).empty());
  // An unknown preset name gives no session at all.
  EXPECT_FALSE(av::ExportSession::make(av::URLAsset::make(good), "NoSuchPreset"));
  // An empty composition, or a time range of no length, has nothing to write: no empty file.
  auto empty = avtest::session(av::MutableComposition::make(), av::kExportPresetHighestQuality, out("e.mp4"));
  EXPECT_EQ(avtest::runExport(env, empty), av::ExportStatus::Failed);
  for (const char* preset : {av::kExportPresetHighestQuality, av::kExportPresetPassthrough}) {
    auto none = avtest::session(av::URLAsset::make(good), preset, out("none.mp4"));
    // Start 0.5 s with zero length: both the re-encoding and the copying preset must report that
    // no data was captured.
    none->setTimeRange(TimeRange(Time(1, 2), Time::zero()));
    EXPECT_EQ(avtest::runExport(env, none), av::ExportStatus::Failed) << preset;
    ASSERT_TRUE(none->error());
    EXPECT_EQ(none->error()->code, av::kAVErrorNoDataCaptured);
  }
  EXPECT_TRUE(filesIn(out("").parent_path()).empty());
}

TEST_F(ExportTest, LyingVideosFailLoudlyInsteadOfLosingTheirPicture) {
  testing::ClipSpec spec;
  spec.audio = true;
  spec.faststart = false;
  struct Case {
    const char* name;
    std::function<bool(const fs::path&)> damage;
    int code;
  } cases[] = {
      // The header claims a picture far over the budget: refused before anything is allocated.
      {"huge.mp4", [](const fs::path& p) { return testing::claimPictureSize(p, 60000, 60000); }, av::kAVErrorDecodeFailed},
      {"big.mp4", [](const fs::path& p) { return testing::claimPictureSize(p, 16000, 16000); }, av::kAVErrorDecodeFailed},
      // Index and sound intact in form, no sample decodes: never a sound-only "completed" file.
      {"blank.mp4", testing::zeroMediaData, av::kAVErrorDecodeFailed},
  };
  // Each case damages a freshly made clip in place; the damage helpers return false when they
  // could not apply their change.
  for (auto& c : cases) {
    auto src = clip(c.name, spec);
    ASSERT_TRUE(c.damage(src)) << c.name;
    for (const char* preset : {av::kExportPresetHighestQuality, av::kExportPresetMediumQuality}) {
      auto s = avtest::session(av::URLAsset::make(src), preset, out(c.name));
      if (!s) continue;  // refusing the asset outright is as good
      EXPECT_EQ(avtest::runExport(env, s), av::ExportStatus::Failed) << c.name << " " << preset;
      ASSERT_TRUE(s->error()) << c.name;
      EXPECT_EQ(s->error()->code, c.code) << c.name << " " << s->error()->localizedDescription;
      // The refusal must come before any picture is decoded.
      EXPECT_EQ(s->stats().decodedFrames, 0u) << c.name;
    }
  }
  // The crafted header really claims the size (so the refusal above is the budget's doing).
  auto big = av::URLAsset::make(env.home().path() / "clips" / "big.mp4");
  ASSERT_FALSE(big->tracks(MediaType::Video).empty());
  EXPECT_EQ(big->tracks(MediaType::Video).front()->naturalSize().width, 16000);
  // None of the damaged files counts as playable.
  for (const char* name : {"huge.mp4", "big.mp4", "blank.mp4"})
    EXPECT_FALSE(av::URLAsset::make(env.home().path() / "clips" / name)->isPlayable()) << name;
  EXPECT_TRUE(filesIn(out("").parent_path()).empty());
}

TEST_F(ExportTest, AShortRangeOfALongClipReadsOnlyItsPart) {
  testing::ClipSpec spec;
  spec.seconds = 20;
  spec.gop = 10;
  auto src = clip("long.mp4", spec);
  auto s = avtest::session(av::URLAsset::make(src), av::kExportPresetHighestQuality, out("part.mp4"));
  // One second from 10 s of a 20 s clip at ten pictures a second is pictures 100 to 109.
  s->setTimeRange(TimeRange(Time(10, 1), Time(1, 1)));
  ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Completed);
  EXPECT_EQ(testing::inspectClip(out("part.mp4"))->frameIndices, range(100, 109));
  // Of 200 packets: the group before (a margin), its own, and the key frame after at most.
  EXPECT_LE(s->stats().indexedPackets, 30u);
  // A ten-picture range may decode at most two ten-picture groups.
  EXPECT_LE(s->stats().decodedFrames, 20u);
}

TEST_F(ExportTest, ReverseMemoryIsBoundedWhateverTheKeyFrameInterval) {
  testing::ClipSpec spec;
  spec.fps = 30;
  spec.seconds = 9;
  spec.gop = 250;  // the encoder's default interval
  // A 250-picture key frame interval makes the first 250 of the 270 pictures one group, far more
  // than the budget can hold at once.
  auto src = av::URLAsset::make(clip("long.mp4", spec));
  // Room for 16 pictures of this size.
  av::detail::setHeldPictureBudget(size_t{64} * 48 * 3 / 2 * 16);
  // Each picture takes 64 · 48 · 3/2 = 4608 bytes, so the budget above is 73728 bytes; the guard
  // sets the budget back to 64 MiB (64 << 20) when the test ends, even after a failed assertion.
  struct Restore {
    ~Restore() { av::detail::setHeldPictureBudget(size_t{64} << 20); }
  } restore;
  auto s = avtest::session(reversed(src, false), av::kExportPresetHighestQuality, out("rev.mp4"));
  ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Completed);
  EXPECT_LE(s->stats().peakHeldFrames, 17u);
  // All 270 pictures must come out, while decoding stays within 270 · 13/10 = 351 pictures.
  EXPECT_EQ(s->stats().outputFrames, 270u);
  // The pictures needed later are parked, not decoded again window by window.
  EXPECT_LE(s->stats().decodedFrames, 270u * 13 / 10);
  auto expected = range(269, 0);
  for (int& i : expected) i &= 255;
  EXPECT_EQ(testing::inspectClip(out("rev.mp4"))->frameIndices, expected);
}

TEST_F(ExportTest, ReverseStaysExactWhenPicturesCannotAllBeParked) {
  testing::ClipSpec spec;
  spec.fps = 30;
  spec.seconds = 9;
  spec.gop = 250;
  auto src = av::URLAsset::make(clip("long.mp4", spec));
  const size_t picture = size_t{64} * 48 * 3 / 2;
  av::detail::setHeldPictureBudget(picture * 16);
  // Sets both budgets back when the test ends: 64 MiB held and 1 GiB (1 << 30) spilled.
  struct Restore {
    ~Restore() {
      av::detail::setHeldPictureBudget(size_t{64} << 20);
      av::detail::setSpilledPictureBudget(size_t{1} << 30);
    }
  } restore;
  auto expected = range(269, 0);
  for (int& i : expected) i &= 255;
  // No room at all, and room for part of a group: what is not parked is decoded again.
  for (size_t parked : {size_t{0}, size_t{40}}) {
    // Spill room for 0 or for 40 pictures (40 · 4608 = 184320 bytes) is less than the 250-picture
    // group, so decoding must pass 270 while the output stays exact.
    SCOPED_TRACE(parked);
    av::detail::setSpilledPictureBudget(picture * parked);
    auto s = avtest::session(reversed(src, false), av::kExportPresetHighestQuality, out("rev.mp4"));
    ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Completed);
    EXPECT_LE(s->stats().peakHeldFrames, 17u);
    EXPECT_GT(s->stats().decodedFrames, 270u);
    EXPECT_EQ(testing::inspectClip(out("rev.mp4"))->frameIndices, expected);
    // Removes the output so the next round can write the same name.
    fs::remove(out("rev.mp4"));
  }
}

TEST_F(ExportTest, CompositionTurnsMirrorsAndOffsetsThePictureExactly) {
  auto src = av::URLAsset::make(clip("src.mp4", testing::ClipSpec{}));
  auto video = src->tracks(MediaType::Video).front();
  // The source (64 × 48) is bright in its bottom-left quarter below the bars (x < 32, y ≥ 32).
  struct Probe {
    // A pixel position in the rendered frame, and whether its green value should be above 125.
    int x, y;
    bool bright;
  };
  struct Case {
    const char* name;
    av::AffineTransform t;
    av::Size render;
    std::vector<Probe> probes;
  } cases[] = {
      {"mirror.mp4", {-1, 0, 0, 1, 64, 0}, {64, 48}, {{48, 40, true}, {16, 40, false}}},
      // A quarter turn clockwise: the bottom-left lands top-left.
      {"turn.mp4", {0, 1, -1, 0, 48, 0}, {48, 64}, {{8, 16, true}, {8, 48, false}, {40, 16, false}}},
      {"odd.mp4", av::AffineTransform::translation(3, 5), {64, 48}, {{0, 42, false}, {6, 42, true}, {32, 42, true}, {38, 42, false}}},
      {"fraction.mp4", av::AffineTransform::translation(2.6, 4.6), {64, 48}, {{0, 42, false}, {6, 42, true}, {32, 42, true}, {38, 42, false}}},
      {"half.mp4", av::AffineTransform::scale(0.5, 0.5), {64, 48}, {{8, 20, true}, {24, 20, false}, {48, 40, false}}},
      // A picture stored sideways, turned upright by its own transform, then padded into a
      // taller frame: the frame-size tool's composition for a portrait recording.
      {"upright.mp4", {0, 1, -1, 0, 48, 4}, {48, 72}, {{8, 20, true}, {8, 54, false}, {24, 1, false}}},
  };
  // For the turn case a point maps to x' = 48 − y and y' = x, so the bright quarter (x < 32, y ≥
  // 32) lands at x' ≤ 16, y' < 32. For the 3, 5 shift the bright columns become 3 to 34, which the
  // probes at x = 0, 6, 32 and 38 bracket.
  for (auto& c : cases) {
    auto vc = std::make_shared<av::VideoComposition>();
    vc->renderSize = c.render;
    auto ins = std::make_shared<av::VideoCompositionInstruction>();
    ins->timeRange = TimeRange(Time::zero(), src->duration());
    auto li = av::VideoCompositionLayerInstruction::make(video);
    li->setTransform(c.t, Time::zero());
    ins->layerInstructions.push_back(li);
    vc->instructions.push_back(ins);
    auto s = avtest::session(src, av::kExportPresetHighestQuality, out(c.name));
    s->setVideoComposition(vc);
    ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Completed) << c.name;
    av::ImageGenerator gen(av::URLAsset::make(out(c.name)));
    auto img = gen.copyImage(Time::zero());
    ASSERT_TRUE(img) << c.name;
    ASSERT_EQ(img->image.width, static_cast<int>(c.render.width)) << c.name;
    for (auto& p : c.probes) {
      // Reads the green byte of the four-byte pixel at (x, y); a value above 125 counts as bright.
      int g = img->image.pixels[(p.y * img->image.width + p.x) * 4 + 1];
      EXPECT_EQ(g > 125, p.bright) << c.name << " at " << p.x << "," << p.y << ": " << g;
    }
  }
}

TEST_F(ExportTest, ACompositionWithoutSoundWritesPictureOnlyInTheTrackOrientation) {
  testing::ClipSpec spec;
  spec.audio = true;
  auto src = av::URLAsset::make(clip("src.mp4", spec));
  auto comp = av::MutableComposition::make();
  auto video = comp->addMutableTrack(MediaType::Video);
  ASSERT_FALSE(video->insertTimeRange(TimeRange(Time::zero(), src->duration()), src->tracks(MediaType::Video).front(),
                                      Time::zero()));
  const av::AffineTransform turn{0, 1, -1, 0, 48, 0};
  // Only a video track is added, and the orientation set on it must be written to the file.
  video->setPreferredTransform(turn);
  auto s = avtest::session(comp, av::kExportPresetHighestQuality, out("mute.mov"), av::kFileTypeQuickTimeMovie);
  ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Completed);
  auto info = testing::inspectClip(out("mute.mov"));
  EXPECT_FALSE(info->hasAudio);
  EXPECT_EQ(info->transform, turn);
  EXPECT_EQ(info->frameIndices, range(0, 9));
}

TEST_F(ExportTest, TwoExportsToOneNameNeverLoseTheFinishedFile) {
  auto src = clip("src.mp4", testing::ClipSpec{});
  // Two sessions race to the same name four times; each round exactly one must win, and the other
  // must fail with file-already-exists rather than overwrite or be overwritten.
  for (int round = 0; round < 4; ++round) {
    auto name = "same" + std::to_string(round) + ".mp4";
    auto a = avtest::session(av::URLAsset::make(src), av::kExportPresetHighestQuality, out(name));
    auto b = avtest::session(av::URLAsset::make(src), av::kExportPresetHighestQuality, out(name));
    auto done = std::make_shared<std::atomic<int>>(0);
    a->exportAsynchronously([done] { ++*done; });
    b->exportAsynchronously([done] { ++*done; });
    // Both completions must arrive within 120 s.
    ASSERT_TRUE(env.runUntil([&] { return done->load() == 2; }, std::chrono::seconds(120)));
    int completed = (a->status() == av::ExportStatus::Completed) + (b->status() == av::ExportStatus::Completed);
    EXPECT_EQ(completed, 1) << round;
    // Whichever session did not complete is the loser.
    auto& loser = a->status() == av::ExportStatus::Completed ? b : a;
    EXPECT_EQ(loser->status(), av::ExportStatus::Failed) << round;
    ASSERT_TRUE(loser->error()) << round;
    EXPECT_EQ(loser->error()->code, av::kAVErrorFileAlreadyExists) << round;
    auto info = testing::inspectClip(out(name));
    ASSERT_TRUE(info) << round;
    EXPECT_EQ(info->frameIndices, range(0, 9)) << round;
  }
  // Only the finished files: no part file left by either.
  EXPECT_EQ(filesIn(out("").parent_path()).size(), 4u);
}

TEST_F(ExportTest, CancelStopsTheExportAndRemovesItsFile) {
  auto src = busyClip("busy.mp4");
  auto s = avtest::session(av::URLAsset::make(src), av::kExportPresetHighestQuality, out("c.mp4"));
  testing::Outcome<bool> onMain;
  // Cancels right after starting, so the cancel meets a running or just-queued export.
  s->exportAsynchronously([onMain] { onMain.set(core::isMainThread()); });
  s->cancelExport();
  ASSERT_TRUE(env.runUntil([&] { return onMain.done(); }));
  EXPECT_EQ(s->status(), av::ExportStatus::Cancelled);
  // The completion ran off the main thread.
  EXPECT_FALSE(onMain.get());
  EXPECT_TRUE(filesIn(out("").parent_path()).empty());
  // Cancelled before it starts: never runs.
  auto early = avtest::session(av::URLAsset::make(src), av::kExportPresetHighestQuality, out("d.mp4"));
  early->cancelExport();
  // A session cancelled before the export is requested ends as cancelled, and its completion is
  // still called.
  EXPECT_EQ(avtest::runExport(env, early), av::ExportStatus::Cancelled);
  EXPECT_TRUE(filesIn(out("").parent_path()).empty());
}

TEST_F(ExportTest, ShutdownCancelsARunningExportInsteadOfWaitingForIt) {
  auto src = busyClip("long.mp4");
  // With one slot, the second export must wait for its turn; the guard sets the limit to 2
  // afterwards.
  av::detail::setConcurrentExportLimit(1);
  struct Restore {
    ~Restore() { av::detail::setConcurrentExportLimit(2); }
  } restore;
  auto s = avtest::session(av::URLAsset::make(src), av::kExportPresetHighestQuality, out("s.mp4"));
  auto waiting = avtest::session(av::URLAsset::make(src), av::kExportPresetHighestQuality, out("w.mp4"));
  auto done = std::make_shared<std::atomic<int>>(0);
  s->exportAsynchronously([done] { ++*done; });
  // Waits until the first export is really running before queuing the second, so that one runs and
  // one waits when shutdown begins.
  ASSERT_TRUE(env.runUntil([&] { return s->status() == av::ExportStatus::Exporting; }));
  waiting->exportAsynchronously([done] { ++*done; });
  ASSERT_TRUE(env.runUntil([] { return av::detail::exportsWaitingForASlot() == 1; }));
  // Shutdown must finish within 20 s, which it can only do by cancelling both exports rather than
  // waiting for the busy one.
  EXPECT_TRUE(core::shutdown(std::chrono::seconds(20)));
  // Both were running (one waiting for its turn), so both ran to their end: cancelled, their
  // completions called, no file left.
  EXPECT_EQ(done->load(), 2);
  EXPECT_EQ(s->status(), av::ExportStatus::Cancelled);
  EXPECT_EQ(waiting->status(), av::ExportStatus::Cancelled);
  EXPECT_TRUE(filesIn(out("").parent_path()).empty());
}

TEST_F(ExportTest, SplitPartsOfOneSourceRunAFewAtATime) {
  testing::ClipSpec spec;
  spec.seconds = 3;
  spec.audio = true;
  auto src = clip("src.mp4", spec);
  // At most two of the seven sessions may run at once.
  av::detail::setConcurrentExportLimit(2);
  std::vector<std::shared_ptr<av::ExportSession>> sessions;
  auto done = std::make_shared<std::atomic<int>>(0);
  const int parts = 6;
  for (int i = 0; i < parts; ++i) {
    auto s = avtest::session(av::URLAsset::make(src), av::kExportPresetHighestQuality, out("p" + std::to_string(i) + ".mp4"));
    // Part i covers 0.5 · i s to 0.5 · i + 0.5 s, so part 2 holds pictures 10 to 14 and the six
    // parts tile the three seconds.
    s->setTimeRange(TimeRange(Time(i, 2), Time(1, 2)));
    s->exportAsynchronously([done] { ++*done; });
    sessions.push_back(s);
  }
  // One more, waiting its turn, is cancelled without ever running.
  auto extra = avtest::session(av::URLAsset::make(src), av::kExportPresetHighestQuality, out("extra.mp4"));
  extra->exportAsynchronously([done] { ++*done; });
  extra->cancelExport();
  // Waits for all seven completions, the cancelled one included.
  ASSERT_TRUE(env.runUntil([&] { return done->load() == parts + 1; }, std::chrono::seconds(120)));
  EXPECT_EQ(extra->status(), av::ExportStatus::Cancelled);
  EXPECT_LE(av::detail::peakConcurrentExports(), 2);
  for (int i = 0; i < parts; ++i) {
    ASSERT_EQ(sessions[i]->status(), av::ExportStatus::Completed) << i;
    auto info = testing::inspectClip(out("p" + std::to_string(i) + ".mp4"));
    EXPECT_EQ(info->frameIndices, range(5 * i, 5 * i + 4)) << i;
    EXPECT_TRUE(info->hasAudio) << i;
  }
  // The cancelled session never wrote its file.
  EXPECT_FALSE(fs::exists(out("extra.mp4")));
}

}  // namespace
