#pragma once
// The test platform's heart: a virtual clock installed for the test's lifetime, a fresh main run
// loop bound to the test thread, module-wide values reset, a private home folder and the app's log
// captured. Make it the first member of a fixture so it outlives what the test builds.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/testing/temp_home.h"

// The test platform lives beside GoogleTest's names in `testing`, as tests write it.
namespace testing {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;            // both kinds, in order
  std::vector<std::string> consoleLines() const;     // print(...)
  std::vector<std::string> systemLines() const;      // system log
  bool contains(const std::string& fragment) const;  // any line holding the fragment
  size_t count(const std::string& fragment) const;
  void clear();

 private:
  struct State;
  std::shared_ptr<State> state_;
  uint64_t sink_ = 0;
};

class TaskEnvironment {
 public:
  TaskEnvironment();
  ~TaskEnvironment();
  TaskEnvironment(const TaskEnvironment&) = delete;
  TaskEnvironment& operator=(const TaskEnvironment&) = delete;

  // Runs every due main task and waits for background queues, until nothing is left to do now.
  void runUntilIdle();
  // Advances the virtual clock by `d`, running tasks in due order as their time comes.
  void fastForwardBy(core::Duration d);
  void fastForwardBy(double seconds) { fastForwardBy(core::seconds(seconds)); }
  // Runs queued work (without moving virtual time) until `done` holds or the real-time limit
  // passes; for real I/O such as HTTP or export threads. Returns whether `done` held.
  bool runUntil(const std::function<bool()>& done,
                std::chrono::milliseconds realTimeLimit = std::chrono::seconds(20));

  size_t pendingTaskCount() const;
  std::optional<core::Duration> nextTaskDelay() const;
  core::Duration now() const { return clock_.now(); }

  TempHome& home() { return home_; }
  LogCapture& log() { return log_; }

 private:
  core::VirtualClock clock_;
  TempHome home_;
  LogCapture log_;
};

}  // namespace testing
