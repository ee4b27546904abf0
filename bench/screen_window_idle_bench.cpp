// The live window's cost while nothing changes: the tab bar on its Home tab in a window on SDL's
// off-screen driver, 30 s of the window's ticks on the clock. Reports the CPU the ticks took as a
// share of one core over those 30 s, and how many pictures were put on the glass. Goal: <= 1 %.
// And its frame rate while a screen moves: a second tab bar rising over the first, frame by frame;
// the rate is the frames drawn over the time drawing them took (at most the display's 60). Goal: >= 30.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sstream>

#include "app-shell/tab_bar_controller.h"
#include "platform/device/console_output.h"
#include "platform/device/screen_window.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "resources/resources.h"

namespace {

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void BM_WindowIdleOnHomeTab(benchmark::State& state) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::testing::TaskEnvironment env;
  lumora::registerResources();
  auto tabs = ui::Storyboard::named("Main")->instantiateViewController(lumora::TabBarController::kStoryboardIdentifier);
  auto window = ui::Window::make();
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  env.runUntilIdle();
  std::ostringstream out;
  device::ConsoleOutput output(out);
  std::string why;
  auto live = device::ScreenWindow::open(output, why);
  if (!live) {
    state.SkipWithError(why.c_str());
    return;
  }
  live->start();
  // The screen settles (first picture, loaders ending) before the idle time is measured.
  env.fastForwardBy(5);
  constexpr double kSeconds = 30;
  double cpu = 0;
  size_t frames = 0;
  for (auto _ : state) {
    const size_t before = live->framesDrawn();
    const double start = cpuSeconds();
    env.fastForwardBy(kSeconds);
    cpu = cpuSeconds() - start;
    frames = live->framesDrawn() - before;
  }
  state.counters["cpu_percent_of_a_core"] = cpu / kSeconds * 100;
  state.counters["frames_drawn"] = static_cast<double>(frames);
  live.reset();
  ::unsetenv("SDL_VIDEODRIVER");
}
BENCHMARK(BM_WindowIdleOnHomeTab)->Iterations(1)->Unit(benchmark::kMillisecond);

double wallSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void BM_WindowFramesWhileAScreenRises(benchmark::State& state) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::testing::TaskEnvironment env;
  lumora::registerResources();
  auto storyboard = ui::Storyboard::named("Main");
  auto tabs = storyboard->instantiateViewController(lumora::TabBarController::kStoryboardIdentifier);
  auto window = ui::Window::make();
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  env.runUntilIdle();
  std::ostringstream out;
  device::ConsoleOutput output(out);
  std::string why;
  auto live = device::ScreenWindow::open(output, why);
  if (!live) {
    state.SkipWithError(why.c_str());
    return;
  }
  live->start();
  env.fastForwardBy(5);
  size_t frames = 0;
  double drawing = 0;
  for (auto _ : state) {
    auto over = storyboard->instantiateViewController(lumora::TabBarController::kStoryboardIdentifier);
    over->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    const size_t before = live->framesDrawn();
    const double start = wallSeconds();
    tabs->present(over, true);
    env.fastForwardBy(ui::kTransitionDuration);
    drawing = wallSeconds() - start;
    frames = live->framesDrawn() - before;
    over->dismiss(false);
    env.fastForwardBy(1);
  }
  state.counters["frames_in_the_transition"] = static_cast<double>(frames);
  state.counters["frames_per_second"] =
      std::min(60.0, drawing > 0 ? static_cast<double>(frames) / drawing : 0);
  live.reset();
  ::unsetenv("SDL_VIDEODRIVER");
}
BENCHMARK(BM_WindowFramesWhileAScreenRises)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
