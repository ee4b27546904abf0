// Export engine figures on generated 1080p30 clips:
//  - each preset against the ffmpeg tool with the same codec settings (time ratio, our peak memory);
//  - the reverse tool's slice composition on 20, 60 and 180 s clips (peak memory should stay flat)
//    against a plain highest-quality export of the same clip.
// Clips are made once into LUMORA_BENCH_DIR (default: the system temporary folder).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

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

#include "bench/peak_memory.h"
#include "platform/av/export_session.h"
#include "platform/av/mutable_composition.h"
#include "platform/av/testing/clip_maker.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using av::MediaType;
using av::Time;
using av::TimeRange;

fs::path benchDir() {
  const char* d = std::getenv("LUMORA_BENCH_DIR");
  fs::path dir = d ? fs::path(d) : fs::temp_directory_path() / "lumora-bench";
  fs::create_directories(dir);
  return dir;
}

fs::path clip1080(int seconds) {
  fs::path p = benchDir() / ("clip1080p30_" + std::to_string(seconds) + "s.mp4");
  if (fs::exists(p)) return p;
  testing::ClipSpec spec;
  spec.width = 1920;
  spec.height = 1080;
  spec.fps = 30;
  spec.seconds = seconds;
  spec.audio = true;
  spec.texture = true;
  spec.x264Preset = "ultrafast";
  fs::path tmp = p;
  tmp += ".tmp.mp4";
  if (auto err = testing::makeClip(tmp, spec)) {
    std::fprintf(stderr, "clip: %s\n", err->localizedDescription.c_str());
    std::abort();
  }
  fs::rename(tmp, p);
  return p;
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

// The ffmpeg tool with fixed arguments (no shell); its peak memory goes to `peakMB`.
double runFFmpeg(std::vector<std::string> args, double* peakMB = nullptr) {
  std::vector<std::string> all = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  // The child's own high-water mark, read while it runs (its rusage would include ours, since the
  // spawn shares our memory until the exec).
  int status = 0;
  double peak = 0;
  std::string statusFile = "/proc/" + std::to_string(pid) + "/status";
  while (waitpid(pid, &status, WNOHANG) == 0) {
    std::ifstream in(statusFile);
    std::string key;
    while (in >> key) {
      if (key == "VmHWM:") {
        double kb = 0;
        in >> kb;
        peak = std::max(peak, kb / 1024.0);
        break;
      }
      std::string rest;
      std::getline(in, rest);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (peakMB) *peakMB = peak;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds(start) : -1;
}

void presetBench(benchmark::State& state, const char* preset, std::vector<std::string> ffmpegCodecArgs) {
  fs::path in = clip1080(60);
  fs::path ours = benchDir() / "ours.mp4", theirs = benchDir() / "theirs.mp4";
  for (auto _ : state) {
    resetPeakMemory();
    double before = peakMemoryMB();
    double t = runOurs(av::URLAsset::make(in), preset, ours);
    double peak = peakMemoryMB();
    std::vector<std::string> args = {"-i", in.string()};
    args.insert(args.end(), ffmpegCodecArgs.begin(), ffmpegCodecArgs.end());
    args.push_back(theirs.string());
    double ffPeak = 0;
    double f = runFFmpeg(args, &ffPeak);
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

void BM_Passthrough(benchmark::State& s) { presetBench(s, av::kExportPresetPassthrough, {"-map", "0", "-c", "copy"}); }
void BM_HighestQuality(benchmark::State& s) {
  presetBench(s, av::kExportPresetHighestQuality,
              {"-c:v", "libx264", "-preset", "fast", "-crf", "18", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k"});
}
void BM_MediumQuality(benchmark::State& s) {
  presetBench(s, av::kExportPresetMediumQuality,
              {"-vf", "scale=960:540", "-c:v", "libx264", "-preset", "fast", "-crf", "26", "-pix_fmt", "yuv420p", "-c:a",
               "aac", "-b:a", "128k"});
}

// The reverse tool's composition: 1/30 s slices from the end, sound forwards.
std::shared_ptr<av::MutableComposition> reversed(const std::shared_ptr<av::URLAsset>& src) {
  auto comp = av::MutableComposition::make();
  auto video = src->tracks(MediaType::Video).front();
  auto track = comp->addMutableTrack(MediaType::Video);
  const Time d = src->duration(), s(1, 30);
  Time t = Time::zero(), b = d - s;
  while (b >= Time::zero()) {
    track->insertTimeRange(TimeRange(b, b + s <= d ? s : d - b), video, t);
    t += s;
    if (t >= d) break;
    b = d - t - s;
  }
  auto at = comp->addMutableTrack(MediaType::Audio);
  at->insertTimeRange(TimeRange(Time::zero(), d), src->tracks(MediaType::Audio).front(), Time::zero());
  return comp;
}

void BM_Reverse(benchmark::State& state) {
  int secs = static_cast<int>(state.range(0));
  fs::path in = clip1080(secs);
  fs::path out = benchDir() / "rev.mp4", plain = benchDir() / "plain.mp4";
  for (auto _ : state) {
    auto src = av::URLAsset::make(in);
    auto build = std::chrono::steady_clock::now();
    auto comp = reversed(src);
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

BENCHMARK(BM_Passthrough)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_HighestQuality)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_MediumQuality)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Reverse)->Arg(20)->Arg(60)->Arg(180)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
