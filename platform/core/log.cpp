#include "platform/core/log.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace core {
namespace {
struct Sinks {
  std::mutex mutex;  // guards the fields below
  std::map<uint64_t, LogSink> sinks;
  uint64_t nextId = 1;
  bool defaultEnabled = true;
  // Held shared while sinks run; a removal takes it alone, so once removeLogSink returns no call
  // of the removed sink is still running on another thread.
  std::shared_mutex calls;
};
Sinks& sinks() {
  static Sinks* s = new Sinks();
  return *s;
}

// Sinks that log (or remove a sink) from inside a sink already hold `calls` on this thread.
thread_local int sinkDepth = 0;

void emit(LogKind kind, std::string_view line) {
  std::string text(line);
  std::shared_lock<std::shared_mutex> callsLock(sinks().calls, std::defer_lock);
  if (sinkDepth == 0) callsLock.lock();
  std::map<uint64_t, LogSink> copy;
  bool writeDefault = false;
  {
    std::lock_guard lock(sinks().mutex);
    copy = sinks().sinks;
    writeDefault = sinks().defaultEnabled;
  }
  if (writeDefault) {
    std::lock_guard lock(sinks().mutex);
    std::fprintf(stdout, "%s\n", text.c_str());
    std::fflush(stdout);
  }
  ++sinkDepth;
  for (auto& [id, sink] : copy) sink(kind, text);
  --sinkDepth;
}
}  // namespace

void print(std::string_view line) { emit(LogKind::Console, line); }
void systemLog(std::string_view line) { emit(LogKind::System, line); }

uint64_t addLogSink(LogSink sink) {
  std::lock_guard lock(sinks().mutex);
  uint64_t id = sinks().nextId++;
  sinks().sinks.emplace(id, std::move(sink));
  return id;
}

void removeLogSink(uint64_t id) {
  LogSink removed;
  {
    std::lock_guard lock(sinks().mutex);
    auto it = sinks().sinks.find(id);
    if (it == sinks().sinks.end()) return;
    removed = std::move(it->second);
    sinks().sinks.erase(it);
  }
  // Wait out the calls that copied the sink before it went (not from inside a sink: that call
  // holds `calls` itself and would wait for itself).
  if (sinkDepth == 0) std::unique_lock<std::shared_mutex> wait(sinks().calls);
}

void setDefaultSinkEnabled(bool enabled) {
  std::lock_guard lock(sinks().mutex);
  sinks().defaultEnabled = enabled;
}

}  // namespace core
