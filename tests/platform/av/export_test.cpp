#include "platform/av/export_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>

#include "platform/av/image_generator.h"
#include "platform/av/mutable_composition.h"
#include "platform/core/shutdown.h"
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
    testing::ClipSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.fps = 30;
    spec.seconds = 4;
    spec.texture = true;
    return clip(name, spec);
  }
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
    auto s = avtest::session(av::URLAsset::make(src), c.preset, out(c.name), c.type);
    ASSERT_TRUE(s);
    s->setShouldOptimizeForNetworkUse(true);
    ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Completed) << c.name << " " << s->error()->localizedDescription;
    EXPECT_FALSE(s->error());
    EXPECT_FLOAT_EQ(s->progress(), 1.0f);
    auto info = testing::inspectClip(out(c.name));
    ASSERT_TRUE(info) << c.name;
    EXPECT_EQ(info->frameIndices, range(0, 9)) << c.name;
    EXPECT_NEAR(info->videoDuration, 1.0, 0.02) << c.name;
    EXPECT_TRUE(info->hasAudio) << c.name;
    EXPECT_NEAR(info->audioDuration, 1.0, 0.05) << c.name;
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
    s->setTimeRange(TimeRange(Time(3, 10), Time(4, 10)));
    ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Completed) << preset;
    auto asset = av::URLAsset::make(out(name));
    EXPECT_NEAR(asset->duration().seconds(), 0.4, 0.05) << preset;
    if (std::string(preset) == av::kExportPresetHighestQuality) {
      EXPECT_EQ(testing::inspectClip(out(name))->frameIndices, range(3, 6));
    }
  }
}

// The reverse tool's composition: 1/30 s slices of the source, last first, sound forwards.
std::shared_ptr<av::MutableComposition> reversed(const std::shared_ptr<av::URLAsset>& src, bool keepOrientation) {
  auto comp = av::MutableComposition::make();
  auto video = src->tracks(MediaType::Video).front();
  auto track = comp->addMutableTrack(MediaType::Video);
  const Time d = src->duration(), s(1, 30);
  Time t = Time::zero();
  Time b = d - s;
  while (b >= Time::zero()) {
    Time len = b + s <= d ? s : d - b;
    EXPECT_FALSE(track->insertTimeRange(TimeRange(b, len), video, t));
    t += s;
    if (t >= d) break;
    b = d - t - s;
  }
  if (keepOrientation) track->setPreferredTransform(video->preferredTransform());
  auto audio = src->tracks(MediaType::Audio);
  if (!audio.empty()) {
    auto at = comp->addMutableTrack(MediaType::Audio);
    EXPECT_FALSE(at->insertTimeRange(TimeRange(Time::zero(), d), audio.front(), Time::zero()));
  }
  return comp;
}

TEST_F(ExportTest, ReversedSliceCompositionPlaysBackwardsAndKeepsOrientation) {
  testing::ClipSpec spec;
  spec.fps = 30;
  spec.audio = true;
  spec.transform = {0, 1, -1, 0, 48, 0};
  auto src = av::URLAsset::make(clip("portrait.mov", spec));
  auto comp = reversed(src, true);
  EXPECT_EQ(comp->tracks(MediaType::Video).front()->segments().size(), 30u);
  auto s = avtest::session(comp, av::kExportPresetHighestQuality, out("rev.mov"), av::kFileTypeQuickTimeMovie);
  s->setShouldOptimizeForNetworkUse(true);
  ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Completed);
  auto info = testing::inspectClip(out("rev.mov"));
  ASSERT_TRUE(info);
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
  auto stats = s->stats();
  EXPECT_EQ(stats.gopDecodes, 10u);
  EXPECT_EQ(stats.decodedFrames, 300u);
  EXPECT_LE(stats.peakHeldFrames, 31u);
  EXPECT_EQ(stats.outputFrames, 300u);
  // Played forwards, the same clip is decoded in one pass.
  auto plain = avtest::session(src, av::kExportPresetHighestQuality, out("plain.mp4"));
  ASSERT_EQ(avtest::runExport(env, plain), av::ExportStatus::Completed);
  EXPECT_EQ(plain->stats().gopDecodes, 1u);
  EXPECT_EQ(plain->stats().decodedFrames, 300u);
  EXPECT_LE(plain->stats().peakHeldFrames, 31u);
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
    Time target = d.multiplyByFloat64(1.0 / speed);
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
    double y = (48 - c.m) / 2;
    auto vc = std::make_shared<av::VideoComposition>();
    vc->renderSize = {64, c.m};
    vc->frameDuration = Time(1, 30);
    auto ins = std::make_shared<av::VideoCompositionInstruction>();
    ins->timeRange = TimeRange(Time::zero(), src->duration());
    auto li = av::VideoCompositionLayerInstruction::make(video);
    li->setTransform(av::AffineTransform::translation(0, -y), Time::zero());
    ins->layerInstructions.push_back(li);
    vc->instructions.push_back(ins);
    auto s = avtest::session(src, av::kExportPresetHighestQuality, out(c.name));
    s->setVideoComposition(vc);
    ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Completed) << c.name;
    auto info = testing::inspectClip(out(c.name));
    EXPECT_EQ(info->width, 64);
    EXPECT_EQ(info->height, static_cast<int>(c.m));
    EXPECT_EQ(info->videoFrames, 30) << "30 pictures a second";
    if (c.m < 48) {
      EXPECT_EQ(info->frameIndices[0], 0);
      EXPECT_EQ(info->frameIndices[29], 9);
    }
  }
  // The tall frame has empty bands above and below the picture.
  av::ImageGenerator gen(av::URLAsset::make(out("tall.mp4")));
  auto img = gen.copyImage(Time::zero());
  ASSERT_TRUE(img);
  EXPECT_LT(img->image.pixels[(2 * 64 + 32) * 4 + 1], 30);
  EXPECT_LT(img->image.pixels[(77 * 64 + 32) * 4 + 1], 30);
}

TEST_F(ExportTest, FileLengthLimitIsNeverExceeded) {
  testing::ClipSpec spec;
  spec.width = 320;
  spec.height = 240;
  spec.fps = 15;
  spec.seconds = 3;
  spec.texture = true;
  spec.audio = true;
  auto src = clip("busy.mp4", spec);
  auto full = avtest::session(av::URLAsset::make(src), av::kExportPresetHighestQuality, out("full.mp4"));
  ASSERT_EQ(avtest::runExport(env, full), av::ExportStatus::Completed);
  auto fullSize = static_cast<int64_t>(fs::file_size(out("full.mp4")));
  for (const char* preset : {av::kExportPresetHighestQuality, av::kExportPresetMediumQuality, av::kExportPresetPassthrough}) {
    int64_t limit = fullSize / 3;
    auto name = std::string("lim") + preset + ".mp4";
    auto s = avtest::session(av::URLAsset::make(src), preset, out(name));
    s->setFileLengthLimit(limit);
    s->setShouldOptimizeForNetworkUse(true);
    ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Completed) << preset;
    EXPECT_LE(static_cast<int64_t>(fs::file_size(out(name))), limit) << preset;
    auto info = testing::inspectClip(out(name));
    ASSERT_TRUE(info) << preset;
    EXPECT_GT(info->videoFrames, 0) << preset;
  }
}

TEST_F(ExportTest, AnExistingOutputFailsAndIsLeftAlone) {
  auto src = clip("src.mp4", testing::ClipSpec{});
  std::ofstream(out("taken.mp4")) << "mine";
  auto s = avtest::session(av::URLAsset::make(src), av::kExportPresetHighestQuality, out("taken.mp4"));
  ASSERT_EQ(avtest::runExport(env, s), av::ExportStatus::Failed);
  ASSERT_TRUE(s->error());
  EXPECT_EQ(s->error()->code, av::kAVErrorFileAlreadyExists);
  std::string content;
  std::ifstream(out("taken.mp4")) >> content;
  EXPECT_EQ(content, "mine");
  EXPECT_EQ(filesIn(out("").parent_path()).size(), 1u);
}

TEST_F(ExportTest, FailuresLeaveNoFileBehind) {
  testing::ClipSpec spec;
  spec.faststart = true;
  spec.seconds = 2;
  auto good = clip("good.mp4", spec);
  // Index intact, samples cut off: readable header, damaged body.
  auto cut = env.home().path() / "clips" / "cut.mp4";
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
  noType->setOutputURL(out("y.mp4"));
  EXPECT_EQ(avtest::runExport(env, noType), av::ExportStatus::Failed);
  auto noDir = avtest::session(av::URLAsset::make(good), av::kExportPresetHighestQuality, out("none") / "z.mp4");
  EXPECT_EQ(avtest::runExport(env, noDir), av::ExportStatus::Failed);
  EXPECT_TRUE(filesIn(out("").parent_path()).empty());
  EXPECT_FALSE(av::ExportSession::make(av::URLAsset::make(good), "NoSuchPreset"));
  // An empty composition has nothing to write.
  auto empty = avtest::session(av::MutableComposition::make(), av::kExportPresetHighestQuality, out("e.mp4"));
  EXPECT_EQ(avtest::runExport(env, empty), av::ExportStatus::Failed);
}

TEST_F(ExportTest, CancelStopsTheExportAndRemovesItsFile) {
  auto src = busyClip("busy.mp4");
  auto s = avtest::session(av::URLAsset::make(src), av::kExportPresetHighestQuality, out("c.mp4"));
  std::atomic<bool> done{false};
  std::atomic<bool> onMain{true};
  s->exportAsynchronously([&] {
    onMain = core::isMainThread();
    done = true;
  });
  s->cancelExport();
  ASSERT_TRUE(env.runUntil([&] { return done.load(); }));
  EXPECT_EQ(s->status(), av::ExportStatus::Cancelled);
  EXPECT_FALSE(onMain.load());
  EXPECT_TRUE(filesIn(out("").parent_path()).empty());
  // Cancelled before it starts: never runs.
  auto early = avtest::session(av::URLAsset::make(src), av::kExportPresetHighestQuality, out("d.mp4"));
  early->cancelExport();
  EXPECT_EQ(avtest::runExport(env, early), av::ExportStatus::Cancelled);
  EXPECT_TRUE(filesIn(out("").parent_path()).empty());
}

TEST_F(ExportTest, ShutdownCancelsARunningExportInsteadOfWaitingForIt) {
  auto src = busyClip("long.mp4");
  auto s = avtest::session(av::URLAsset::make(src), av::kExportPresetHighestQuality, out("s.mp4"));
  std::atomic<bool> done{false};
  s->exportAsynchronously([&] { done = true; });
  ASSERT_TRUE(env.runUntil([&] { return s->status() == av::ExportStatus::Exporting; }));
  EXPECT_TRUE(core::shutdown(std::chrono::seconds(20)));
  // It was running, so it ran to its end: cancelled, its completion called, no file left.
  EXPECT_TRUE(done);
  EXPECT_EQ(s->status(), av::ExportStatus::Cancelled);
  EXPECT_TRUE(filesIn(out("").parent_path()).empty());
}

TEST_F(ExportTest, ParallelExportsEachFinish) {
  auto src = clip("src.mp4", testing::ClipSpec{});
  std::vector<std::shared_ptr<av::ExportSession>> sessions;
  std::atomic<int> done{0};
  for (int i = 0; i < 6; ++i) {
    auto s = avtest::session(av::URLAsset::make(src), av::kExportPresetHighestQuality, out("p" + std::to_string(i) + ".mp4"));
    s->exportAsynchronously([&] { ++done; });
    sessions.push_back(s);
  }
  ASSERT_TRUE(env.runUntil([&] { return done.load() == 6; }, std::chrono::seconds(120)));
  for (auto& s : sessions) EXPECT_EQ(s->status(), av::ExportStatus::Completed);
}

}  // namespace
