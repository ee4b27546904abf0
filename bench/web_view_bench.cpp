// Web view figures on the headless-Chromium engine, against a page on a local server:
//  - cold start: a new engine (browser not running) to the first finished navigation;
//  - warm load: another navigation in a running browser;
//  - script round trip: evaluating a trivial script, 1,000 times (median and 99th percentile);
//  - the browser's resident memory with one page open.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/testing/loopback_server.h"
#include "platform/testing/task_environment.h"
#include "platform/web/chromium_engine.h"
#include "platform/web/web_view.h"

namespace {

using Clock = std::chrono::steady_clock;

class Finishes : public web::NavigationDelegate {
 public:
  int count = 0;
  void didFinishNavigation(web::WebView&) override { ++count; }
};

struct Setup {
  testing::TaskEnvironment env;
  testing::LoopbackServer server;
  std::shared_ptr<Finishes> finishes = std::make_shared<Finishes>();

  Setup() {
    testing::ScriptedReply page;
    page.contentType = "text/html";
    page.body = "<!doctype html><html><head><title>Bench</title></head><body><video></video><p>page</p></body></html>";
    server.reply("GET", "/page", page);
  }

  std::shared_ptr<web::WebView> makeView() {
    auto view = web::WebView::make({0, 0, 390, 220}, web::WebViewConfiguration::make());
    view->setNavigationDelegate(finishes);
    return view;
  }

  // Loads the page and waits for its finish; false on a time-out.
  bool load(web::WebView& view, int n) {
    const int before = finishes->count;
    view.load(foundation::URLRequest(*foundation::URL::fromString(server.baseUrl() + "/page?n=" + std::to_string(n))));
    return env.runUntil([&] { return finishes->count > before; }, std::chrono::seconds(60));
  }
};

bool requireBrowser(benchmark::State& state) {
  if (web::ChromiumEngine::browserAvailable()) return true;
  state.SkipWithError("no browser installed (chromium-headless-shell)");
  return false;
}

void BM_ColdStartToFirstFinish(benchmark::State& state) {
  if (!requireBrowser(state)) return;
  Setup setup;
  int n = 0;
  for (auto _ : state) {
    auto engine = std::make_shared<web::ChromiumEngine>();
    web::installEngine(engine);
    auto start = Clock::now();
    auto view = setup.makeView();
    if (!setup.load(*view, ++n)) state.SkipWithError("the page did not finish");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    view->close();
    engine->shutdown();
  }
}
BENCHMARK(BM_ColdStartToFirstFinish)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_WarmLoad(benchmark::State& state) {
  if (!requireBrowser(state)) return;
  Setup setup;
  auto engine = std::make_shared<web::ChromiumEngine>();
  web::installEngine(engine);
  auto view = setup.makeView();
  int n = 0;
  setup.load(*view, n);
  for (auto _ : state) {
    auto start = Clock::now();
    if (!setup.load(*view, ++n)) state.SkipWithError("the page did not finish");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["browser_MiB"] = static_cast<double>(engine->browserProportionalBytes()) / (1024.0 * 1024.0);
  engine->shutdown();
}
BENCHMARK(BM_WarmLoad)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_ScriptRoundTrip(benchmark::State& state) {
  if (!requireBrowser(state)) return;
  Setup setup;
  auto engine = std::make_shared<web::ChromiumEngine>();
  web::installEngine(engine);
  auto view = setup.makeView();
  setup.load(*view, 0);
  std::vector<double> samples;
  for (auto _ : state) {
    bool answered = false;
    auto start = Clock::now();
    view->evaluateJavaScript("1 + 1", [&](const web::ScriptValue&, const core::OptionalError&) { answered = true; });
    setup.env.runUntil([&] { return answered; }, std::chrono::seconds(10));
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    samples.push_back(seconds * 1000.0);
  }
  std::sort(samples.begin(), samples.end());
  if (!samples.empty()) {
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
  }
  state.counters["browser_MiB"] = static_cast<double>(engine->browserProportionalBytes()) / (1024.0 * 1024.0);
  engine->shutdown();
}
BENCHMARK(BM_ScriptRoundTrip)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
