// Drawing whole screens as `snap` and the window draw them: the settings screen at scales 2 and 3,
// the Home and player screens at scale 3, into the surfaces kept between frames, and a whole `snap`
// (drawing, read-back, PNG, file). Each reports the median and the 95th percentile of its frames.
// Goals: settings <= 4 ms at scale 2 and <= 10 ms at scale 3; Home and player <= 16 ms; snap
// <= 150 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "app-shell/setting_vc.h"
#include "online-video/home_vc.h"
#include "online-video/player/player_vc.h"
#include "platform/device/screen_snapshot.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/window.h"
#include "platform/web/scripted_engine.h"
#include "resources/resources.h"

namespace {

// Times each run of `frame` and reports the median and 95th percentile in milliseconds.
template <typename Frame>
void timeFrames(benchmark::State& state, Frame frame) {
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    frame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return;
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}

std::shared_ptr<ui::Window> show(::testing::TaskEnvironment& env, std::shared_ptr<ui::ViewController> root) {
  auto window = ui::Window::make();
  window->setRootViewController(std::move(root));
  window->makeKeyAndVisible();
  env.runUntilIdle();
  return window;
}

std::shared_ptr<ui::ViewController> scene(const char* identifier) {
  lumora::registerResources();
  return ui::Storyboard::named("Main")->instantiateViewController(identifier);
}

void BM_DrawSettingsScreen(benchmark::State& state) {
  ::testing::TaskEnvironment env;
  auto window = show(env, scene(lumora::SettingVC::kStoryboardIdentifier));
  const double scale = static_cast<double>(state.range(0));
  timeFrames(state, [&] { benchmark::DoNotOptimize(device::drawScreen(scale).data); });
}
BENCHMARK(BM_DrawSettingsScreen)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_DrawHomeScreen(benchmark::State& state) {
  ::testing::TaskEnvironment env;
  auto window = show(env, std::make_shared<ui::NavigationController>(scene(lumora::HomeVC::kStoryboardIdentifier)));
  timeFrames(state, [&] { benchmark::DoNotOptimize(device::drawScreen(3).data); });
}
BENCHMARK(BM_DrawHomeScreen)->Unit(benchmark::kMillisecond);

void BM_DrawPlayerScreen(benchmark::State& state) {
  ::testing::TaskEnvironment env;
  auto engine = web::installScriptedEngine();
  auto player = std::dynamic_pointer_cast<lumora::PlayerVC>(scene(lumora::PlayerVC::kStoryboardIdentifier));
  if (!player) {
    state.SkipWithError("no player screen");
    return;
  }
  lumora::Video video;
  video.videoId = "abc123";
  video.title = "A walk along the river at dawn";
  video.lengthText = "3:12";
  video.viewCountText = "1.2K views";
  video.publishedTimeText = "1 week ago";
  player->video = video;
  auto window = show(env, player);
  timeFrames(state, [&] { benchmark::DoNotOptimize(device::drawScreen(3).data); });
}
BENCHMARK(BM_DrawPlayerScreen)->Unit(benchmark::kMillisecond);

void BM_SnapSettingsScreen(benchmark::State& state) {
  ::testing::TaskEnvironment env;
  auto window = show(env, scene(lumora::SettingVC::kStoryboardIdentifier));
  const auto file = (env.home().path() / "snap.png").string();
  timeFrames(state, [&] { benchmark::DoNotOptimize(device::snapCommand({file})); });
}
BENCHMARK(BM_SnapSettingsScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
