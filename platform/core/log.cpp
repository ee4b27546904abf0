#include "platform/core/log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace core {
namespace {
struct Sinks {
  std::mutex mutex;
  std::map<uint64_t, LogSink> sinks;
  uint64_t nextId = 1;
  bool defaultEnabled = true;
};
Sinks& sinks() {
  static Sinks* s = new Sinks();
  return *s;
}

void emit(LogKind kind, std::string_view line) {
  std::string text(line);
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
  for (auto& [id, sink] : copy) sink(kind, text);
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
  std::lock_guard lock(sinks().mutex);
  sinks().sinks.erase(id);
}

void setDefaultSinkEnabled(bool enabled) {
  std::lock_guard lock(sinks().mutex);
  sinks().defaultEnabled = enabled;
}

}  // namespace core
