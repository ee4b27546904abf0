// Drawing a whole screen to a picture: the settings screen with its list, at scale 2, as `snap`
// and the window draw it. Goal: 16 ms or less, so a window can redraw at 60 frames a second.
#include <benchmark/benchmark.h>

#include <memory>

#include "app-shell/setting_vc.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/graphics_context.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/view_drawing.h"
#include "platform/ui/window.h"
#include "resources/resources.h"

namespace {

void BM_DrawSettingsScreen(benchmark::State& state) {
  ::testing::TaskEnvironment env;
  lumora::registerResources();
  auto screen = ui::Storyboard::named("Main")->instantiateViewController(lumora::SettingVC::kStoryboardIdentifier);
  auto window = ui::Window::make();
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  env.runUntilIdle();
  const double scale = static_cast<double>(state.range(0));
  for (auto _ : state) {
    ui::GraphicsContext g(window->bounds().size, scale, true);
    g.fill(window->bounds(), ui::Color::white());
    ui::paintView(*window, g.cairo(), false);
    benchmark::DoNotOptimize(g.takePixels());
  }
}
BENCHMARK(BM_DrawSettingsScreen)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
