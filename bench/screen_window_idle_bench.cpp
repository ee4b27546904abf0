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

// The tab bar in a window on SDL's off-screen driver, shown live, its first picture settled.
struct LiveTabs {
  LiveTabs() {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    lumora::registerResources();
    tabs = ui::Storyboard::named("Main")->instantiateViewController(lumora::TabBarController::kStoryboardIdentifier);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    env.runUntilIdle();
    live = device::ScreenWindow::open(output, why);
    if (!live) return;
    live->start();
    // The screen settles (first picture, loaders ending) before anything is measured.
    env.fastForwardBy(5);
  }
  ~LiveTabs() {
    live.reset();
    ::unsetenv("SDL_VIDEODRIVER");
  }

  ::testing::TaskEnvironment env;
  std::shared_ptr<ui::ViewController> tabs;
  std::shared_ptr<ui::Window> window = ui::Window::make();
  std::ostringstream out;
  device::ConsoleOutput output{out};
  std::string why;
  decltype(device::ScreenWindow::open(output, why)) live;
};

void BM_WindowIdleOnHomeTab(benchmark::State& state) {
  LiveTabs screen;
  if (!screen.live) {
    state.SkipWithError(screen.why.c_str());
    return;
  }
  auto& env = screen.env;
  auto& live = screen.live;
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
}
BENCHMARK(BM_WindowIdleOnHomeTab)->Iterations(1)->Unit(benchmark::kMillisecond);

double wallSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void BM_WindowFramesWhileAScreenRises(benchmark::State& state) {
  LiveTabs screen;
  if (!screen.live) {
    state.SkipWithError(screen.why.c_str());
    return;
  }
  auto& env = screen.env;
  auto& live = screen.live;
  auto storyboard = ui::Storyboard::named("Main");
  size_t frames = 0;
  double drawing = 0;
  for (auto _ : state) {
    auto over = storyboard->instantiateViewController(lumora::TabBarController::kStoryboardIdentifier);
    over->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    const size_t before = live->framesDrawn();
    const double start = wallSeconds();
    screen.tabs->present(over, true);
    env.fastForwardBy(ui::kTransitionDuration);
    drawing = wallSeconds() - start;
    frames = live->framesDrawn() - before;
    over->dismiss(false);
    env.fastForwardBy(1);
  }
  state.counters["frames_in_the_transition"] = static_cast<double>(frames);
  state.counters["frames_per_second"] =
      std::min(60.0, drawing > 0 ? static_cast<double>(frames) / drawing : 0);
}
BENCHMARK(BM_WindowFramesWhileAScreenRises)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
