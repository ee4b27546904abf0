#pragma once
// The app's two log outlets: the console print and the system log. Both go to every installed
// sink; with no sink installed beyond the default, lines go to standard output. Thread-safe.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace core {

enum class LogKind { Console, System };

using LogSink = std::function<void(LogKind, const std::string&)>;

// `print(...)` of the app: one line on the console.
void print(std::string_view line);
// The system log (NSLog / os_log of the platform).
void systemLog(std::string_view line);

// Adds a sink; returns its id for removal. Sinks run on the thread that logs, outside any lock.
uint64_t addLogSink(LogSink sink);
// Removes a sink and waits for its calls still running on other threads, so what the sink
// refers to may go once this returns. Called from inside a sink it does not wait.
void removeLogSink(uint64_t id);
// The default sink writes to standard output; the device console or tests may silence it.
void setDefaultSinkEnabled(bool enabled);

}  // namespace core
