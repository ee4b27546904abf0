// Figures of the editing tools' exports on a generated 1080p30 clip with sound, each against the
// ffmpeg tool with the same codec settings: re-save at the highest quality, trim (the middle
// half), frame size (pad and crop), a quarter turn, speed 2× and 0.5×, mute, compress, and a split
// into 4 parts against 4 ffmpeg runs at once (their peaks summed). Every run is its own process
// (this program again, with --child, or ffmpeg) under /usr/bin/time, which gives its own peak
// memory; each side's start-up (a run that does nothing) is subtracted from its time. Each pair
// runs LUMORA_BENCH_REPEATS times (3 by default), the two sides in turns and the first of each pair
// alternating, so load from other work on the machine falls on both: min and median are reported
// for each side beside the other.
// Also: compress on 20 clips of varied bit rates (size under the limit, full duration kept), and
// the reverse tool's peak memory and decoding against a forward export of the same clip, at
// key-frame intervals of 30 and 250 frames and 20, 60 and 180 s.
// LUMORA_BENCH_SECONDS sets the clip length (60 by default); LUMORA_BENCH_DIR the clip folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/av/export_session.h"
#include "platform/av/export_support.h"
#include "platform/av/mutable_composition.h"
#include "platform/av/testing/clip_maker.h"
#include "platform/av/testing/compositions.h"

namespace {

namespace fs = std::filesystem;
using av::MediaType;
using av::Time;
using av::TimeRange;

std::string gSelf;

using bench::benchDir;

int clipSeconds() {
  const char* s = std::getenv("LUMORA_BENCH_SECONDS");
  return s ? std::max(1, std::atoi(s)) : 60;
}

fs::path makeClip(const std::string& name, const testing::ClipSpec& spec) { return bench::cachedClip(name, spec); }

fs::path clip1080(int gop = 0, int seconds = clipSeconds()) {
  testing::ClipSpec spec;
  spec.width = 1920;
  spec.height = 1080;
  spec.fps = 30;
  spec.seconds = seconds;
  spec.audio = true;
  spec.texture = true;
  spec.gop = gop;
  return makeClip("tools1080p30_" + std::to_string(seconds) + "s_gop" + std::to_string(gop) + ".mp4", spec);
}

// The trim bench's range: the middle half of the clip, in seconds.
std::pair<double, double> trimRange(double duration) { return {duration / 4, duration * 3 / 4}; }

// ---- Child side: one export, its time written to a file.

std::shared_ptr<av::VideoComposition> frameComposition(const std::shared_ptr<av::AssetTrack>& video, Time duration,
                                                      av::Size render, double y) {
  auto vc = std::make_shared<av::VideoComposition>();
  vc->renderSize = render;
  vc->frameDuration = Time(1, 30);
  auto ins = std::make_shared<av::VideoCompositionInstruction>();
  ins->timeRange = TimeRange(Time::zero(), duration);
  auto li = av::VideoCompositionLayerInstruction::make(video);
  li->setTransform(av::AffineTransform::translation(0, -y), Time::zero());
  ins->layerInstructions.push_back(li);
  vc->instructions.push_back(ins);
  return vc;
}

std::shared_ptr<av::MutableComposition> composition(const std::shared_ptr<av::URLAsset>& src, bool audio, double speed,
                                                   const av::AffineTransform& transform) {
  auto comp = av::MutableComposition::make();
  Time d = src->tracks(MediaType::Video).front()->timeRange().duration;
  Time target = speed == 1.0 ? d : d.multiplyByFloat64(1.0 / speed);
  std::vector<MediaType> types = {MediaType::Video};
  if (audio) types.push_back(MediaType::Audio);
  for (auto type : types) {
    auto t = comp->addMutableTrack(type);
    t->insertTimeRange(TimeRange(Time::zero(), d), src->tracks(type).front(), Time::zero());
    if (speed != 1.0) t->scaleTimeRange(TimeRange(Time::zero(), d), target);
    if (type == MediaType::Video) t->setPreferredTransform(transform);
  }
  return comp;
}

// The compress tool's limit: half the source's data rate, at least 500 kb/s, over its duration.
int64_t compressLimit(const std::shared_ptr<av::URLAsset>& src) {
  double t = src->duration().seconds();
  double r = static_cast<double>(src->tracks(MediaType::Video).front()->estimatedDataRate());
  return static_cast<int64_t>(t * std::max(r * 0.5, 500000.0) * 0.125);
}

const av::AffineTransform kQuarterTurn = [] {
  // The rotate tool's transform for 90 degrees about the centre of a 1920 × 1080 picture.
  return av::AffineTransform::translation(-960, -540)
      .concatenating(av::AffineTransform::rotation(M_PI / 2))
      .concatenating(av::AffineTransform::translation(960, 540));
}();

std::shared_ptr<av::ExportSession> session(std::shared_ptr<av::Asset> asset, const char* preset, const fs::path& out,
                                           const char* type = av::kFileTypeMPEG4) {
  fs::remove(out);
  auto s = av::ExportSession::make(std::move(asset), preset);
  s->setOutputURL(out);
  s->setOutputFileType(type);
  s->setShouldOptimizeForNetworkUse(true);
  return s;
}

bool runAll(const std::vector<std::shared_ptr<av::ExportSession>>& sessions) {
  std::vector<std::promise<void>> done(sessions.size());
  for (size_t i = 0; i < sessions.size(); ++i) sessions[i]->exportAsynchronously([&done, i] { done[i].set_value(); });
  bool ok = true;
  for (size_t i = 0; i < sessions.size(); ++i) {
    done[i].get_future().wait();
    if (sessions[i]->status() != av::ExportStatus::Completed) {
      auto e = sessions[i]->error();
      std::fprintf(stderr, "export failed: %s\n", e ? e->localizedDescription.c_str() : "?");
      ok = false;
    }
  }
  return ok;
}

int child(const std::string& job, const fs::path& in, const fs::path& out, const fs::path& result) {
  if (job == "noop") return 0;
  auto src = av::URLAsset::make(in);
  auto video = src->tracks(MediaType::Video).front();
  std::vector<std::shared_ptr<av::ExportSession>> sessions;
  if (job == "resave") {
    sessions.push_back(session(src, av::kExportPresetHighestQuality, out));
    sessions.back()->setShouldOptimizeForNetworkUse(false);
  } else if (job == "trim") {
    auto [a, b] = trimRange(src->duration().seconds());
    auto s = session(src, av::kExportPresetHighestQuality, out);
    s->setShouldOptimizeForNetworkUse(false);
    s->setTimeRange(TimeRange::fromStartEnd(Time::withSeconds(a, 600), Time::withSeconds(b, 600)));
    sessions.push_back(s);
  } else if (job == "pad" || job == "crop") {
    // Pad: the 4:3 frame of a landscape picture (1920 × 2560); crop: a centre band 1920 × 800.
    double m = job == "pad" ? 2560 : 800;
    auto s = session(src, av::kExportPresetHighestQuality, out);
    s->setVideoComposition(frameComposition(video, src->duration(), {1920, m}, (1080 - m) / 2));
    sessions.push_back(s);
  } else if (job == "rotate") {
    sessions.push_back(session(composition(src, false, 1.0, kQuarterTurn), av::kExportPresetHighestQuality, out,
                               av::kFileTypeQuickTimeMovie));
  } else if (job == "speed2" || job == "speed05") {
    double speed = job == "speed2" ? 2.0 : 0.5;
    sessions.push_back(session(composition(src, true, speed, {}), av::kExportPresetHighestQuality, out));
  } else if (job == "mute") {
    sessions.push_back(session(composition(src, false, 1.0, {}), av::kExportPresetHighestQuality, out));
  } else if (job == "compress") {
    auto s = session(src, av::kExportPresetMediumQuality, out);
    s->setFileLengthLimit(compressLimit(src));
    sessions.push_back(s);
  } else if (job == "split4") {
    Time d = src->duration();
    for (int i = 0; i < 4; ++i) {
      Time a = d.multiplyByRatio(i, 4), b = d.multiplyByRatio(i + 1, 4);
      auto s = session(src, av::kExportPresetHighestQuality, out.string() + std::to_string(i) + ".mp4");
      s->setTimeRange(TimeRange::fromStartEnd(a, b));
      sessions.push_back(s);
    }
  } else if (job == "reverse") {
    sessions.push_back(session(testing::reversedComposition(src), av::kExportPresetHighestQuality, out));
  } else if (job == "plain") {
    sessions.push_back(session(src, av::kExportPresetHighestQuality, out));
  } else {
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  if (!runAll(sessions)) return 1;
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto stats = sessions.front()->stats();
  std::ofstream(result) << secs << " " << stats.peakHeldFrames << " " << stats.decodedFrames;
  return 0;
}

// ---- Parent side.

struct Side {
  std::vector<double> seconds, peakMB, cpuSeconds;
};

double startup(const std::vector<std::string>& args) {
  std::vector<double> t;
  for (int i = 0; i < 3; ++i) t.push_back(bench::runProcess(args, benchDir() / "startup.mem").seconds);
  return bench::minOf(t);
}

void report(benchmark::State& state, const Side& ours, const Side& theirs) {
  state.counters["ours_min_s"] = bench::minOf(ours.seconds);
  state.counters["ours_med_s"] = bench::medianOf(ours.seconds);
  state.counters["ffmpeg_min_s"] = bench::minOf(theirs.seconds);
  state.counters["ffmpeg_med_s"] = bench::medianOf(theirs.seconds);
  double f = bench::minOf(theirs.seconds);
  state.counters["ratio_min"] = f > 0 ? bench::minOf(ours.seconds) / f : 0;
  state.counters["ratio_med"] = bench::medianOf(theirs.seconds) > 0
                                    ? bench::medianOf(ours.seconds) / bench::medianOf(theirs.seconds)
                                    : 0;
  state.counters["ours_peak_MB"] = bench::medianOf(ours.peakMB);
  state.counters["ffmpeg_peak_MB"] = bench::medianOf(theirs.peakMB);
  // Processor time: the same encoder work on both sides shows here whatever the machine's load.
  state.counters["ours_cpu_med_s"] = bench::medianOf(ours.cpuSeconds);
  state.counters["ffmpeg_cpu_med_s"] = bench::medianOf(theirs.cpuSeconds);
  state.counters["peak_ratio"] =
      bench::medianOf(theirs.peakMB) > 0 ? bench::medianOf(ours.peakMB) / bench::medianOf(theirs.peakMB) : 0;
}

// Runs our child job and the ffmpeg commands (at once when several) in turns.
void pairBench(benchmark::State& state, const std::string& job, const std::vector<std::vector<std::string>>& ffmpeg,
               const std::string& ext = ".mp4") {
  fs::path in = clip1080();
  double ourStart = startup({gSelf, "--child", "noop", in.string(), "-", "-"});
  double ffStart = startup({"ffmpeg", "-version"});
  Side ours, theirs;
  for (auto _ : state) {
    for (int r = 0; r < bench::repeats(); ++r) {
      auto runOurs = [&] {
        fs::path out = benchDir() / ("ours_" + job + ext), result = benchDir() / "result.txt";
        auto o = bench::runProcess({gSelf, "--child", job, in.string(), out.string(), result.string()},
                                   benchDir() / "ours.mem");
        if (!o.ok) return false;
        ours.seconds.push_back(o.seconds - ourStart);
        ours.peakMB.push_back(o.peakMB);
        ours.cpuSeconds.push_back(o.cpuSeconds);
        return true;
      };
      auto runTheirs = [&] {
        std::vector<bench::Running> running;
        for (size_t k = 0; k < ffmpeg.size(); ++k) {
          auto args = ffmpeg[k];
          args.push_back((benchDir() / ("theirs_" + job + std::to_string(k) + ext)).string());
          running.push_back(
              bench::startProcess(bench::ffmpegArgs(args), benchDir() / ("ff" + std::to_string(k) + ".mem")));
        }
        // Runs at once hold their memory at once: their peaks are summed, as our one process
        // holds all its parts.
        double wall = 0, peak = 0, cpu = 0;
        bool ok = true;
        for (auto& p : running) {
          auto f = bench::finishProcess(p);
          ok = ok && f.ok;
          wall = std::max(wall, f.seconds);
          peak += f.peakMB;
          cpu += f.cpuSeconds;
        }
        if (!ok) return false;
        theirs.seconds.push_back(wall - ffStart);
        theirs.peakMB.push_back(peak);
        theirs.cpuSeconds.push_back(cpu);
        return true;
      };
      // The first of each pair alternates, so a warm cache or a burst of load favours neither.
      const bool oursFirst = r % 2 == 0;
      if (!(oursFirst ? runOurs() : runTheirs())) {
        state.SkipWithError(oursFirst ? "our export failed" : "ffmpeg failed");
        return;
      }
      if (!(oursFirst ? runTheirs() : runOurs())) {
        state.SkipWithError(oursFirst ? "ffmpeg failed" : "our export failed");
        return;
      }
    }
    state.SetIterationTime(bench::minOf(ours.seconds));
  }
  report(state, ours, theirs);
}

std::vector<std::string> x264(const std::string& crf) {
  return {"-c:v", "libx264", "-preset", "fast", "-crf", crf, "-pix_fmt", "yuv420p"};
}

std::vector<std::string> join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

const std::vector<std::string> kAac192 = {"-c:a", "aac", "-b:a", "192k"};

void BM_Resave(benchmark::State& s) {
  auto in = clip1080().string();
  pairBench(s, "resave", {join({{"-i", in}, x264("18"), kAac192})});
}
void BM_Trim(benchmark::State& s) {
  auto in = clip1080();
  auto [a, b] = trimRange(av::URLAsset::make(in)->duration().seconds());
  pairBench(s, "trim", {join({{"-ss", std::to_string(a), "-t", std::to_string(b - a), "-i", in.string()}, x264("18"), kAac192})});
}
void BM_FramePad(benchmark::State& s) {
  auto in = clip1080().string();
  pairBench(s, "pad", {join({{"-i", in, "-vf", "pad=1920:2560:0:740:black,fps=30"}, x264("18"), kAac192, {"-movflags", "+faststart"}})});
}
void BM_FrameCrop(benchmark::State& s) {
  auto in = clip1080().string();
  pairBench(s, "crop", {join({{"-i", in, "-vf", "crop=1920:800:0:140,fps=30"}, x264("18"), kAac192, {"-movflags", "+faststart"}})});
}
void BM_RotateQuarterTurn(benchmark::State& s) {
  auto in = clip1080().string();
  pairBench(s, "rotate", {join({{"-i", in, "-an"}, x264("18"), {"-metadata:s:v:0", "rotate=90"}})}, ".mov");
}
void BM_Speed2x(benchmark::State& s) {
  auto in = clip1080().string();
  pairBench(s, "speed2",
            {join({{"-i", in, "-filter_complex", "[0:v]setpts=PTS/2[v];[0:a]atempo=2[a]", "-map", "[v]", "-map", "[a]",
                    "-fps_mode", "passthrough"},
                   x264("18"), kAac192, {"-movflags", "+faststart"}})});
}
void BM_SpeedHalf(benchmark::State& s) {
  auto in = clip1080().string();
  pairBench(s, "speed05",
            {join({{"-i", in, "-filter_complex", "[0:v]setpts=2*PTS[v];[0:a]atempo=0.5[a]", "-map", "[v]", "-map", "[a]",
                    "-fps_mode", "passthrough"},
                   x264("18"), kAac192, {"-movflags", "+faststart"}})});
}
void BM_Mute(benchmark::State& s) {
  auto in = clip1080().string();
  pairBench(s, "mute", {join({{"-i", in, "-an"}, x264("18"), {"-movflags", "+faststart"}})});
}
void BM_Compress(benchmark::State& s) {
  auto in = clip1080();
  auto src = av::URLAsset::make(in);
  int64_t limit = compressLimit(src);
  auto b = av::detail::fileLengthBudget(limit, src->duration().seconds(),
                                        static_cast<size_t>(src->duration().seconds() * 30), true, true, 128000);
  auto rate = std::to_string(b.video);
  pairBench(s, "compress",
            {join({{"-i", in.string(), "-vf", "scale=960:540"}, x264("26"),
                   {"-maxrate", rate, "-bufsize", rate, "-c:a", "aac", "-b:a", std::to_string(b.audio), "-movflags",
                    "+faststart"}})});
  s.counters["limit_MB"] = static_cast<double>(limit) / 1e6;
  s.counters["ours_MB"] = static_cast<double>(fs::file_size(benchDir() / "ours_compress.mp4")) / 1e6;
  s.counters["ffmpeg_MB"] = static_cast<double>(fs::file_size(benchDir() / "theirs_compress0.mp4")) / 1e6;
}
void BM_Split4(benchmark::State& s) {
  auto in = clip1080();
  double d = av::URLAsset::make(in)->duration().seconds();
  std::vector<std::vector<std::string>> runs;
  for (int i = 0; i < 4; ++i)
    runs.push_back(join({{"-ss", std::to_string(d * i / 4), "-t", std::to_string(d / 4), "-i", in.string()}, x264("18"),
                         kAac192, {"-movflags", "+faststart"}}));
  pairBench(s, "split4", runs);
}

// Compress on 20 clips of varied sizes, rates and content: each output under its limit, every
// picture and the whole duration kept. The tool's own limit, then a quarter of it, where the rate
// cap has to do the work (a limit that cannot fit fails, and is counted so).
void BM_CompressLimitHolds(benchmark::State& state) {
  const double share = state.range(0) / 100.0;
  int under = 0, kept = 0, failed = 0;
  double worst = 0;
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i) {
      testing::ClipSpec spec;
      static const int kSizes[][2] = {{320, 180}, {640, 360}, {960, 540}, {1280, 720}, {1920, 1080}};
      spec.width = kSizes[i % 5][0];
      spec.height = kSizes[i % 5][1];
      spec.fps = i % 2 ? 30 : 24;
      spec.seconds = 4 + i % 3;
      spec.texture = i % 4 != 3;
      spec.audio = i % 5 != 4;
      spec.x264Preset = i % 3 == 0 ? "ultrafast" : "medium";
      auto in = makeClip("compress_" + std::to_string(i) + ".mp4", spec);
      auto src = av::URLAsset::make(in);
      auto limit = static_cast<int64_t>(static_cast<double>(compressLimit(src)) * share);
      fs::path out = benchDir() / "compressed.mp4";
      auto s = session(src, av::kExportPresetMediumQuality, out);
      s->setFileLengthLimit(limit);
      if (!runAll({s})) {
        ++failed;
        continue;
      }
      double ratio = static_cast<double>(fs::file_size(out)) / static_cast<double>(limit);
      worst = std::max(worst, ratio);
      if (ratio <= 1.0) ++under;
      auto a = testing::inspectClip(in), b = testing::inspectClip(out);
      if (a && b && a->videoFrames == b->videoFrames && std::fabs(a->duration - b->duration) < 0.1) ++kept;
    }
  }
  state.counters["under_limit"] = under;
  state.counters["full_duration"] = kept;
  state.counters["failed"] = failed;
  state.counters["worst_size_over_limit"] = worst;
}

// The reverse tool against a forward export of the same clip (the same preset), each in its own
// process, in turns: peak memory of each and their ratio (goal <= 1.2), and the pictures decoded
// for the reverse over the clip's own (goal <= 1.3). Arguments: key-frame interval, seconds.
void BM_Reverse(benchmark::State& state) {
  const int gop = static_cast<int>(state.range(0)), secs = static_cast<int>(state.range(1));
  fs::path in = clip1080(gop, secs);
  const double sourceFrames = secs * 30.0;
  Side rev, plain;
  std::vector<double> decodedShare;
  for (auto _ : state) {
    for (int r = 0; r < bench::repeats(); ++r) {
      fs::path result = benchDir() / "result.txt";
      auto runReverse = [&] {
        auto o = bench::runProcess(
            {gSelf, "--child", "reverse", in.string(), (benchDir() / "rev.mp4").string(), result.string()},
            benchDir() / "ours.mem");
        double secsTaken = 0, heldFrames = 0, decoded = 0;
        std::ifstream(result) >> secsTaken >> heldFrames >> decoded;
        rev.seconds.push_back(secsTaken);
        rev.peakMB.push_back(o.peakMB);
        decodedShare.push_back(decoded / sourceFrames);
        state.counters["held_frames"] = heldFrames;
        return o.ok;
      };
      auto runPlain = [&] {
        auto p = bench::runProcess(
            {gSelf, "--child", "plain", in.string(), (benchDir() / "plain.mp4").string(), result.string()},
            benchDir() / "ours.mem");
        double secsTaken = 0;
        std::ifstream(result) >> secsTaken;
        plain.seconds.push_back(secsTaken);
        plain.peakMB.push_back(p.peakMB);
        return p.ok;
      };
      const bool reverseFirst = r % 2 == 0;
      bool ok = reverseFirst ? runReverse() && runPlain() : runPlain() && runReverse();
      if (!ok) {
        state.SkipWithError("export failed");
        return;
      }
    }
    state.SetIterationTime(bench::minOf(rev.seconds));
  }
  state.counters["reverse_med_s"] = bench::medianOf(rev.seconds);
  state.counters["reverse_min_s"] = bench::minOf(rev.seconds);
  state.counters["forward_med_s"] = bench::medianOf(plain.seconds);
  state.counters["forward_min_s"] = bench::minOf(plain.seconds);
  state.counters["reverse_peak_med_MB"] = bench::medianOf(rev.peakMB);
  state.counters["reverse_peak_min_MB"] = bench::minOf(rev.peakMB);
  state.counters["forward_peak_med_MB"] = bench::medianOf(plain.peakMB);
  state.counters["forward_peak_min_MB"] = bench::minOf(plain.peakMB);
  state.counters["peak_ratio_med"] = bench::medianOf(rev.peakMB) / std::max(1.0, bench::medianOf(plain.peakMB));
  state.counters["peak_ratio_min"] = bench::minOf(rev.peakMB) / std::max(1.0, bench::minOf(plain.peakMB));
  state.counters["decoded_per_source_frame"] = bench::medianOf(decodedShare);
}

}  // namespace

BENCHMARK(BM_Resave)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Trim)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FramePad)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FrameCrop)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_RotateQuarterTurn)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Speed2x)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SpeedHalf)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Mute)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Compress)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Split4)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_CompressLimitHolds)->Arg(100)->Arg(25)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Reverse)
    ->ArgsProduct({{30, 250}, {20, 60, 180}})
    ->ArgNames({"gop", "s"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  gSelf = fs::canonical("/proc/self/exe").string();
  if (argc >= 6 && std::strcmp(argv[1], "--child") == 0) return child(argv[2], argv[3], argv[4], argv[5]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
