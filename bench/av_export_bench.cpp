// Export engine figures on generated 1080p30 clips:
//  - each preset against the ffmpeg tool with the same codec settings, the two run in turns with
//    the first alternating (time ratio, both peaks), on the 60 s clip; stream copy on the 180 s
//    clip, so that its work stands well above the tool's start-up;
//  - the reverse tool's slice composition on 20, 60 and 180 s clips (peak memory should stay flat)
//    against a plain highest-quality export of the same clip.
// Clips are made once into LUMORA_BENCH_DIR (default: the system temporary folder).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/peak_memory.h"
#include "platform/av/export_session.h"
#include "platform/av/mutable_composition.h"
#include "platform/av/testing/clip_maker.h"
#include "platform/av/testing/compositions.h"

namespace {

namespace fs = std::filesystem;
using av::MediaType;
using av::Time;
using av::TimeRange;

using bench::benchDir;

fs::path clip1080(int seconds) {
  testing::ClipSpec spec;
  spec.width = 1920;
  spec.height = 1080;
  spec.fps = 30;
  spec.seconds = seconds;
  spec.audio = true;
  spec.texture = true;
  spec.x264Preset = "ultrafast";
  return bench::cachedClip("clip1080p30_" + std::to_string(seconds) + "s.mp4", spec);
}

using bench::peakMemoryMB;
using bench::resetPeakMemory;

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double runOurs(std::shared_ptr<av::Asset> asset, const char* preset, const fs::path& out, av::ExportStats* stats = nullptr) {
  fs::remove(out);
  auto s = av::ExportSession::make(std::move(asset), preset);
  s->setOutputURL(out);
  s->setOutputFileType(av::kFileTypeMPEG4);
  std::promise<void> done;
  auto start = std::chrono::steady_clock::now();
  s->exportAsynchronously([&] { done.set_value(); });
  done.get_future().wait();
  double t = seconds(start);
  if (s->status() != av::ExportStatus::Completed) {
    std::fprintf(stderr, "export failed: %s\n", s->error() ? s->error()->localizedDescription.c_str() : "?");
    std::abort();
  }
  if (stats) *stats = s->stats();
  return t;
}

// The ffmpeg tool with fixed arguments (no shell), waited for without polling; its own peak
// memory goes to `peakMB`. Its start-up time is taken off.
double runFFmpeg(std::vector<std::string> args, double* peakMB = nullptr) {
  static const double startup = [] {
    std::vector<double> t;
    for (int i = 0; i < 3; ++i) t.push_back(bench::runProcess({"ffmpeg", "-version"}, benchDir() / "ff.mem").seconds);
    return bench::minOf(t);
  }();
  auto r = bench::runProcess(bench::ffmpegArgs(std::move(args)), benchDir() / "ff.mem");
  if (peakMB) *peakMB = r.peakMB;
  return r.ok ? r.seconds - startup : -1;
}

void presetBench(benchmark::State& state, const char* preset, std::vector<std::string> ffmpegCodecArgs,
                 int clipSeconds = 60) {
  fs::path in = clip1080(clipSeconds);
  fs::path ours = benchDir() / "ours.mp4", theirs = benchDir() / "theirs.mp4";
  // Which side runs first alternates between repetitions, so a warm cache favours neither.
  static int runs = 0;
  for (auto _ : state) {
    std::vector<std::string> args = {"-i", in.string()};
    args.insert(args.end(), ffmpegCodecArgs.begin(), ffmpegCodecArgs.end());
    args.push_back(theirs.string());
    double ffPeak = 0;
    const bool ffmpegFirst = runs++ % 2 == 1;
    double f = ffmpegFirst ? runFFmpeg(args, &ffPeak) : 0;
    resetPeakMemory();
    double before = peakMemoryMB();
    double t = runOurs(av::URLAsset::make(in), preset, ours);
    double peak = peakMemoryMB();
    if (!ffmpegFirst) f = runFFmpeg(args, &ffPeak);
    state.SetIterationTime(t);
    state.counters["ours_s"] = t;
    state.counters["ffmpeg_s"] = f;
    state.counters["ratio"] = f > 0 ? t / f : 0;
    state.counters["peak_MB"] = peak;
    state.counters["base_MB"] = before;
    state.counters["ffmpeg_peak_MB"] = ffPeak;
    state.counters["out_MB"] = static_cast<double>(fs::file_size(ours)) / 1e6;
  }
}

void BM_Passthrough(benchmark::State& s) {
  presetBench(s, av::kExportPresetPassthrough, {"-map", "0", "-c", "copy"}, 180);
}
void BM_HighestQuality(benchmark::State& s) {
  presetBench(s, av::kExportPresetHighestQuality,
              {"-c:v", "libx264", "-preset", "fast", "-crf", "18", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k"});
}
void BM_MediumQuality(benchmark::State& s) {
  presetBench(s, av::kExportPresetMediumQuality,
              {"-vf", "scale=960:540", "-c:v", "libx264", "-preset", "fast", "-crf", "26", "-pix_fmt", "yuv420p", "-c:a",
               "aac", "-b:a", "128k"});
}


void BM_Reverse(benchmark::State& state) {
  int secs = static_cast<int>(state.range(0));
  fs::path in = clip1080(secs);
  fs::path out = benchDir() / "rev.mp4", plain = benchDir() / "plain.mp4";
  for (auto _ : state) {
    auto src = av::URLAsset::make(in);
    auto build = std::chrono::steady_clock::now();
    auto comp = testing::reversedComposition(src);
    double buildS = seconds(build);
    resetPeakMemory();
    av::ExportStats stats;
    double t = runOurs(comp, av::kExportPresetHighestQuality, out, &stats);
    double peak = peakMemoryMB();
    double p = runOurs(av::URLAsset::make(in), av::kExportPresetHighestQuality, plain);
    state.SetIterationTime(t);
    state.counters["segments"] = static_cast<double>(comp->tracks(MediaType::Video).front()->segments().size());
    state.counters["compose_s"] = buildS;
    state.counters["reverse_s"] = t;
    state.counters["plain_s"] = p;
    state.counters["ratio"] = t / p;
    state.counters["peak_MB"] = peak;
    state.counters["held_frames"] = static_cast<double>(stats.peakHeldFrames);
    state.counters["gop_decodes"] = static_cast<double>(stats.gopDecodes);
    state.counters["decoded"] = static_cast<double>(stats.decodedFrames);
  }
}

}  // namespace

// Each preset runs several times; the report gives the median and the minimum of every figure.
double minimumOf(const std::vector<double>& v) { return bench::minOf(v); }
#define LUMORA_PRESET_BENCH(name)                                                                   \
  BENCHMARK(name)->Iterations(1)->Repetitions(4)->ReportAggregatesOnly(true)->ComputeStatistics(  \
      "min", minimumOf)->UseManualTime()->Unit(benchmark::kSecond)
LUMORA_PRESET_BENCH(BM_Passthrough);
LUMORA_PRESET_BENCH(BM_HighestQuality);
LUMORA_PRESET_BENCH(BM_MediumQuality);
BENCHMARK(BM_Reverse)->Arg(20)->Arg(60)->Arg(180)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
