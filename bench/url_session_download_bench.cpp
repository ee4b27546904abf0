// Download throughput and memory of the app's URL session against the curl program, in one run:
// a 200 MB body from the loopback server, written by each to a fresh file of its own every time.
// The two take turns, the first alternating, so load from other work falls on both. Figures: MB/s
// of each (median and best), their throughput ratio (goal >= 0.95), and the session's peak
// resident memory above the program's idle level while the transfer runs (goal: under 50 MB).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/url_session.h"
#include "platform/testing/loopback_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr size_t kBytes = 200u * 1024 * 1024;

double residentMB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kb = 0;
      status >> kb;
      return kb / 1024.0;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// Samples the resident size every few milliseconds while alive; `peak` is the largest seen.
class MemorySampler {
 public:
  MemorySampler() : thread_([this] {
    while (!stop_) {
      peak_ = std::max(peak_.load(), residentMB());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }) {}
  ~MemorySampler() {
    stop_ = true;
    thread_.join();
  }
  double peak() const { return peak_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<double> peak_{0};
  std::thread thread_;
};

class Keeper : public foundation::URLSessionDelegate {
 public:
  void didFinishDownloadingTo(foundation::URLSession&, foundation::URLSessionDownloadTask&,
                              const foundation::URL& location) override {
    // The file is whole here, as curl's is when curl exits; removing it afterwards is not timed
    // on either side.
    arrived = std::chrono::steady_clock::now();
    std::error_code ec;
    size = fs::file_size(location.filesystemPath(), ec);
  }
  void didCompleteWithError(foundation::URLSession&, foundation::URLSessionTask&,
                            const core::OptionalError& error) override {
    std::lock_guard lock(mutex);
    failed = error.has_value();
    done = true;
    changed.notify_all();
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  bool failed = false;
  std::uintmax_t size = 0;
  std::chrono::steady_clock::time_point arrived;
};

double runCurl(const std::string& url, const fs::path& out) {
  std::vector<std::string> args = {"curl", "-s", "-o", out.string(), url};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Download200MB(benchmark::State& state) {
  testing::LoopbackServer server;
  testing::ScriptedReply reply;
  // 64 KB sent over and over: the server never holds the whole body.
  reply.body.resize(64 * 1024);
  for (size_t i = 0; i < reply.body.size(); ++i) reply.body[i] = static_cast<char>(i * 31 % 251);
  reply.repeat = kBytes / reply.body.size();
  reply.contentType = "application/octet-stream";
  server.reply("GET", "/big.bin", reply);
  const std::string url = server.baseUrl() + "/big.bin";
  // A fresh file for every curl run, as the session writes a fresh one for each download.
  int curlRuns = 0;
  auto freshCurlOut = [&] {
    return fs::temp_directory_path() /
           ("lumora-bench-curl-" + std::to_string(getpid()) + "-" + std::to_string(curlRuns++) + ".bin");
  };
  auto curlOnce = [&] {
    const fs::path out = freshCurlOut();
    const double t = runCurl(url, out);
    std::error_code ec;
    if (t > 0 && fs::file_size(out, ec) != kBytes) return -1.0;
    fs::remove(out, ec);
    return t;
  };
  std::vector<double> oursS, curlS;
  double peakAbove = 0;
  bool complete = true;
  int round = 0;
  // Warm the path once so neither side pays for first use.
  (void)curlOnce();
  for (auto _ : state) {
    const bool curlFirst = round++ % 2 == 1;
    double curl = curlFirst ? curlOnce() : 0;
    const double idle = residentMB();
    auto keeper = std::make_shared<Keeper>();
    double ours = 0;
    double peak = 0;
    {
      MemorySampler sampler;
      auto session = foundation::URLSession::make(foundation::URLSessionConfiguration::defaultConfiguration(), keeper);
      auto start = std::chrono::steady_clock::now();
      session->downloadTask(foundation::URLRequest(*foundation::URL::fromString(url)))->resume();
      std::unique_lock lock(keeper->mutex);
      keeper->changed.wait(lock, [&] { return keeper->done; });
      ours = std::chrono::duration<double>(keeper->arrived - start).count();
      lock.unlock();
      session->finishTasksAndInvalidate();
      peak = sampler.peak();
    }
    if (!curlFirst) curl = curlOnce();
    oursS.push_back(ours);
    curlS.push_back(curl);
    peakAbove = std::max(peakAbove, peak - idle);
    complete = complete && !keeper->failed && keeper->size == kBytes && curl > 0;
  }
  const double mb = static_cast<double>(kBytes) / (1024 * 1024);
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  auto best = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); };
  state.counters["ours_med_MBps"] = mb / median(oursS);
  state.counters["ours_best_MBps"] = mb / best(oursS);
  state.counters["curl_med_MBps"] = mb / median(curlS);
  state.counters["curl_best_MBps"] = mb / best(curlS);
  state.counters["throughput_ratio_med"] = median(curlS) / median(oursS);
  state.counters["throughput_ratio_best"] = best(curlS) / best(oursS);
  state.counters["peak_above_idle_MB"] = peakAbove;
  state.counters["complete"] = complete ? 1 : 0;
}

BENCHMARK(BM_Download200MB)->Unit(benchmark::kSecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
