// Peak memory of the process while one hostile reply goes through the real session and the JSON
// reader, as the clients take it (fetched, copied to the decoding queue, decoded): a huge body, a
// gzip bomb, 8 MB of "[", the largest JSON the reader accepts, and two bombs at once as at launch.
// The figure is the high-water mark of the whole process, the loopback server's share included;
// run one case per process (--benchmark_filter=BM_HostileReply/N/) for a figure no earlier case
// has raised.
#include <benchmark/benchmark.h>

#include <atomic>
#include <future>
#include <string>

#include "bench/peak_memory.h"
#include "platform/foundation/json.h"
#include "platform/foundation/url_session.h"
#include "platform/testing/hostile_replies.h"
#include "platform/testing/loopback_server.h"

namespace {

namespace hostile = testing::hostile;
using foundation::Data;

using bench::peakMemoryMB;
using bench::resetPeakMemory;

testing::ScriptedReply replyFor(int kind) {
  switch (kind) {
    case 0:
      return hostile::hugeBody(512u << 20);
    case 1:
    case 4:
      return hostile::gzipBomb(1u << 30);
    case 2:
      return testing::ScriptedReply::json(std::string(8u << 20, '['));
    default: {
      // A million empty objects: the most values the reader takes, each as costly as a value gets.
      std::string text = "[{}";
      for (int i = 1; i < 999'999; ++i) text += ",{}";
      return testing::ScriptedReply::json(text + "]");
    }
  }
}

const char* nameOf(int kind) {
  switch (kind) {
    case 0:
      return "512 MB body";
    case 1:
      return "gzip bomb of 1 GiB";
    case 2:
      return "8 MB of [";
    case 3:
      return "a million objects";
    default:
      return "two gzip bombs at once";
  }
}

void BM_HostileReply(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  testing::LoopbackServer server;
  server.reply("GET", "/reply", replyFor(kind));
  const int requests = kind == 4 ? 2 : 1;
  int decoded = 0;
  int failed = 0;
  for (auto _ : state) {
    resetPeakMemory();
    std::atomic<int> left{requests};
    std::promise<void> done;
    for (int i = 0; i < requests; ++i) {
      auto task = foundation::URLSession::shared()->dataTask(
          *foundation::URL::fromString(server.baseUrl() + "/reply"),
          foundation::onReplyDecodingQueue([&](const std::optional<Data>& data, auto&, auto& error) {
            if (!error && data && foundation::parseJSON(*data)) {
              ++decoded;
            } else {
              ++failed;
            }
            if (--left == 0) done.set_value();
          }));
      task->resume();
    }
    done.get_future().wait();
  }
  state.counters["peak_MB"] = peakMemoryMB();
  state.counters["decoded"] = decoded;
  state.counters["failed"] = failed;
  state.SetLabel(nameOf(kind));
}

BENCHMARK(BM_HostileReply)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
