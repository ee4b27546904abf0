// What opening and probing a file costs when its header lies: a 2 s clip whose parameter sets
// claim 16000 × 16000 against the same clip unchanged. The lying one should cost no more than the
// true one (no decoder sized for the claim), in time or in peak memory.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "bench/peak_memory.h"
#include "platform/av/asset.h"
#include "platform/av/testing/clip_maker.h"
#include "platform/av/testing/crafted_media.h"

namespace {

namespace fs = std::filesystem;

fs::path probeClip(bool lying) {
  testing::ClipSpec spec;
  spec.seconds = 2;
  spec.audio = true;
  spec.faststart = false;
  const fs::path truthful = bench::cachedClip("probe_2s.mp4", spec);
  if (!lying) return truthful;
  const fs::path claimed = bench::benchDir() / "probe_2s_claims_16000.mp4";
  if (!fs::exists(claimed)) {
    fs::copy_file(truthful, claimed, fs::copy_options::overwrite_existing);
    if (!testing::claimPictureSize(claimed, 16000, 16000)) std::abort();
  }
  return claimed;
}

void BM_Probe(benchmark::State& state) {
  const bool lying = state.range(0) != 0;
  const fs::path file = probeClip(lying);
  bench::resetPeakMemory();
  for (auto _ : state) {
    auto asset = av::URLAsset::make(file);
    const bool playable = asset->isPlayable();
    if (playable == lying) state.SkipWithError("the probe's answer is wrong");
    benchmark::DoNotOptimize(playable);
  }
  state.SetLabel(lying ? "claims 16000 x 16000" : "truthful 64 x 48");
  state.counters["peak_MB"] = bench::peakMemoryMB();
}

}  // namespace

BENCHMARK(BM_Probe)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
