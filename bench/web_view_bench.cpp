// Web view figures on the headless-Chromium engine against a page on a local server, each beside
// its peer in the same run: raw Chromium driven over the same pipe by hand (a target, a session,
// Page.navigate up to the load event, the web view's own Runtime.evaluate), with nothing of the
// app between.
// Samples of the two sides alternate, so both see the same machine.
//  - cold start: a new browser to the first finished navigation, with the sandbox on and off;
//  - warm load: another navigation in a running browser, the web view's delegate deciding no
//    navigation policies against bare raw Chromium, and deciding them against raw Chromium
//    pausing document requests and responses as the web view then must;
//  - script round trip: evaluating a trivial script, with the sandbox on and off;
//  - memory: proportional set size of the browser's processes with one page open (shared pages
//    counted once), for each side.
// Counters: <side>_median_ms, <side>_min_ms, ratio (ours / raw, medians), <side>_pss_MiB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/loopback_server.h"
#include "platform/testing/task_environment.h"
#include "platform/web/browser_process.h"
#include "platform/web/chromium_engine.h"
#include "platform/web/web_view.h"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Raw Chromium: the same browser process and pipe, messages written and awaited by hand.
class RawBrowser {
 public:
  explicit RawBrowser(web::BrowserOptions options) {
    auto executable = web::BrowserProcess::findExecutable();
    std::string error;
    started_ = executable && process_.start(
                                 *executable, std::filesystem::temp_directory_path(),
                                 [this](std::string text) { receive(std::move(text)); }, [] {}, &error, options);
  }
  ~RawBrowser() { process_.stop(); }

  bool ok() const { return started_; }

  // `intercept`: document requests and responses pause as the web view's do for a delegate that
  // decides navigation policies, and are let through at once from the reader thread.
  bool openPage(bool intercept = false) {
    auto target = call("Target.createTarget", {{"url", "about:blank"}});
    if (!target.contains("targetId")) return false;
    auto attached = call("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}});
    if (!attached.contains("sessionId")) return false;
    session_ = attached["sessionId"].get<std::string>();
    call("Page.enable", Json::object(), session_);
    call("Page.setLifecycleEventsEnabled", {{"enabled", true}}, session_);
    call("Runtime.enable", Json::object(), session_);
    if (intercept) {
      Json patterns = Json::array({{{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}},
                                   {{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Response"}}});
      call("Fetch.enable", {{"patterns", patterns}}, session_);
    }
    return true;
  }

  // Navigates and waits for the main frame's load event of that navigation.
  bool load(const std::string& url) {
    auto reply = call("Page.navigate", {{"url", url}}, session_);
    const std::string loader = reply.value("loaderId", "");
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return loaded_.count(loader) > 0; });
  }

  // The same command the web view sends: a script runs as after a tap (which costs the browser
  // about 0.04 ms of its own), its result kept by reference until its form is known.
  bool evaluate(const std::string& script) {
    auto reply = call("Runtime.evaluate",
                      {{"expression", script}, {"objectGroup", "bench"}, {"userGesture", true}, {"awaitPromise", false}},
                      session_);
    return reply.contains("result");
  }

  size_t pss() const { return process_.proportionalBytes(); }

 private:
  Json call(const std::string& method, Json params, const std::string& session = {}) {
    int id;
    {
      std::lock_guard lock(mutex_);
      id = ++nextId_;
    }
    Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!session.empty()) message["sessionId"] = session;
    if (!process_.send(message.dump())) return Json::object();
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(60), [&] { return replies_.count(id) > 0; })) return Json::object();
    Json result = std::move(replies_[id]);
    replies_.erase(id);
    return result;
  }

  // On the pipe's reader thread.
  void receive(std::string text) {
    Json message = Json::parse(text, nullptr, false);
    if (!message.is_object()) return;
    std::lock_guard lock(mutex_);
    if (message.value("method", "") == "Fetch.requestPaused") {
      Json reply = {{"id", ++nextId_},
                    {"method", "Fetch.continueRequest"},
                    {"params", {{"requestId", message["params"].value("requestId", "")}}},
                    {"sessionId", session_}};
      process_.send(reply.dump());
      return;
    }
    if (message.contains("id")) {
      replies_[message["id"].get<int>()] = message.value("result", Json::object());
    } else if (message.value("method", "") == "Page.lifecycleEvent") {
      const Json& params = message["params"];
      if (params.value("name", "") == "load") loaded_.insert({params.value("loaderId", ""), true});
    } else {
      return;
    }
    changed_.notify_all();
  }

  web::BrowserProcess process_;
  bool started_ = false;
  std::string session_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int nextId_ = 0;
  std::map<int, Json> replies_;
  std::map<std::string, bool> loaded_;
};

class Finishes : public web::NavigationDelegate {
 public:
  int count = 0;
  bool policies = false;  // decides navigation policies, allowing everything
  void didFinishNavigation(web::WebView&) override { ++count; }
  bool decidesNavigationPolicies() const override { return policies; }
};

// Ours: the app's web view on the engine, waited for on the main run loop.
struct Ours {
  testing::TaskEnvironment& env;
  std::shared_ptr<web::ChromiumEngine> engine;
  std::shared_ptr<Finishes> finishes = std::make_shared<Finishes>();
  std::shared_ptr<web::WebView> view;

  Ours(testing::TaskEnvironment& e, web::BrowserOptions options)
      : env(e), engine(std::make_shared<web::ChromiumEngine>(options)) {
    web::installEngine(engine);
  }
  ~Ours() {
    if (view) view->close();
    engine->shutdown();
    web::installEngine(nullptr);
  }
  void openPage() {
    view = web::WebView::make({0, 0, 390, 220}, web::WebViewConfiguration::make());
    view->setNavigationDelegate(finishes);
  }
  bool load(const std::string& url) {
    const int before = finishes->count;
    view->load(foundation::URLRequest(*foundation::URL::fromString(url)));
    return env.runUntil([&] { return finishes->count > before; }, std::chrono::seconds(60));
  }
  bool evaluate(const std::string& script) {
    auto answered = std::make_shared<bool>(false);
    view->evaluateJavaScript(script, [answered](const web::ScriptValue&, const core::OptionalError&) { *answered = true; });
    return env.runUntil([answered] { return *answered; }, std::chrono::seconds(10));
  }
};

struct Series {
  std::vector<double> samples;
  void add(double ms) { samples.push_back(ms); }
  double median() {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
  }
  double min() const { return samples.empty() ? 0 : *std::min_element(samples.begin(), samples.end()); }
};

void report(benchmark::State& state, Series& ours, Series& raw) {
  state.counters["ours_median_ms"] = ours.median();
  state.counters["ours_min_ms"] = ours.min();
  state.counters["raw_median_ms"] = raw.median();
  state.counters["raw_min_ms"] = raw.min();
  if (raw.median() > 0) state.counters["ratio"] = ours.median() / raw.median();
}

struct Site {
  testing::LoopbackServer server;
  Site() {
    testing::ScriptedReply page;
    page.contentType = "text/html";
    page.body = "<!doctype html><html><head><title>Bench</title></head><body><video></video><p>page</p></body></html>";
    server.reply("GET", "/page", page);
  }
  std::string url(int n) const { return server.baseUrl() + "/page?n=" + std::to_string(n); }
};

bool requireBrowser(benchmark::State& state) {
  if (web::ChromiumEngine::browserAvailable()) return true;
  state.SkipWithError("no browser installed (chromium-headless-shell)");
  return false;
}

web::BrowserOptions sandbox(const benchmark::State& state) { return {state.range(0) != 0}; }

void BM_ColdStartToFirstFinish(benchmark::State& state) {
  if (!requireBrowser(state)) return;
  testing::TaskEnvironment env;
  Site site;
  Series ours, raw;
  int n = 0;
  for (auto _ : state) {
    {
      auto start = Clock::now();
      Ours side(env, sandbox(state));
      side.openPage();
      if (!side.load(site.url(++n))) state.SkipWithError("the page did not finish");
      ours.add(msSince(start));
    }
    {
      auto start = Clock::now();
      RawBrowser side(sandbox(state));
      if (!side.ok() || !side.openPage() || !side.load(site.url(++n))) state.SkipWithError("raw: no load");
      raw.add(msSince(start));
    }
  }
  report(state, ours, raw);
}
BENCHMARK(BM_ColdStartToFirstFinish)->ArgName("sandbox")->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);

// Arg 1: the web view's delegate decides navigation policies (allowing at once) and the raw side
// pauses document requests and responses as the web view then does, so what is left is the web
// view's own cost.
void BM_WarmLoad(benchmark::State& state) {
  if (!requireBrowser(state)) return;
  testing::TaskEnvironment env;
  Site site;
  Ours ours(env, {});
  RawBrowser raw({});
  ours.finishes->policies = state.range(0) != 0;
  ours.openPage();
  if (!raw.ok() || !raw.openPage(state.range(0) != 0)) return state.SkipWithError("raw: no browser");
  int n = 0;
  ours.load(site.url(++n));
  raw.load(site.url(++n));
  Series oursTimes, rawTimes;
  for (auto _ : state) {
    auto start = Clock::now();
    if (!ours.load(site.url(++n))) state.SkipWithError("the page did not finish");
    oursTimes.add(msSince(start));
    start = Clock::now();
    if (!raw.load(site.url(++n))) state.SkipWithError("raw: the page did not finish");
    rawTimes.add(msSince(start));
  }
  report(state, oursTimes, rawTimes);
  state.counters["ours_pss_MiB"] = static_cast<double>(ours.engine->browserProportionalBytes()) / (1024.0 * 1024.0);
  state.counters["raw_pss_MiB"] = static_cast<double>(raw.pss()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_WarmLoad)->ArgName("policies")->Arg(0)->Arg(1)->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_ScriptRoundTrip(benchmark::State& state) {
  if (!requireBrowser(state)) return;
  testing::TaskEnvironment env;
  Site site;
  Ours ours(env, sandbox(state));
  RawBrowser raw(sandbox(state));
  ours.openPage();
  if (!raw.ok() || !raw.openPage()) return state.SkipWithError("raw: no browser");
  ours.load(site.url(1));
  raw.load(site.url(2));
  Series oursTimes, rawTimes;
  for (auto _ : state) {
    auto start = Clock::now();
    if (!ours.evaluate("1 + 1")) state.SkipWithError("no answer");
    oursTimes.add(msSince(start));
    start = Clock::now();
    if (!raw.evaluate("1 + 1")) state.SkipWithError("raw: no answer");
    rawTimes.add(msSince(start));
  }
  report(state, oursTimes, rawTimes);
}
BENCHMARK(BM_ScriptRoundTrip)->ArgName("sandbox")->Arg(1)->Arg(0)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
