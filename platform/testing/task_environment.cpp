/*
 * Sets up the platform's shared state around one test. LogCapture collects log lines through a
 * registered sink. TaskEnvironment disables the default log sink, installs its virtual clock,
 * resets and binds the main run loop and runs reset hooks on entry, then undoes these on exit in
 * an order that lets background work drain first. Its drivers alternate between running due
 * main-loop tasks and waiting for background work to go quiet.
 */
#include "platform/testing/task_environment.h"

#include <algorithm>
#include <mutex>

#include "platform/core/dispatch.h"
#include "platform/core/module_state.h"
#include "platform/core/run_loop.h"

namespace testing {

struct LogCapture::State {
  mutable std::mutex mutex;
  std::vector<std::pair<core::LogKind, std::string>> lines;
};

// The sink lambda holds its own copy of the State pointer rather than `this`. Every read and write
// of the lines takes State's mutex.
LogCapture::LogCapture() : state_(std::make_shared<State>()) {
  auto state = state_;
  sink_ = core::addLogSink([state](core::LogKind kind, const std::string& line) {
    std::lock_guard lock(state->mutex);
    state->lines.emplace_back(kind, line);
  });
}

LogCapture::~LogCapture() { core::removeLogSink(sink_); }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> out;
  for (auto& [k, l] : state_->lines) out.push_back(l);
  return out;
}

std::vector<std::string> LogCapture::consoleLines() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> out;
  for (auto& [k, l] : state_->lines)
    if (k == core::LogKind::Console) out.push_back(l);
  return out;
}

std::vector<std::string> LogCapture::systemLines() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> out;
  for (auto& [k, l] : state_->lines)
    if (k == core::LogKind::System) out.push_back(l);
  return out;
}

bool LogCapture::contains(const std::string& fragment) const { return count(fragment) > 0; }

size_t LogCapture::count(const std::string& fragment) const {
  std::lock_guard lock(state_->mutex);
  return static_cast<size_t>(std::count_if(state_->lines.begin(), state_->lines.end(), [&](auto& p) {
    return p.second.find(fragment) != std::string::npos;
  }));
}

void LogCapture::clear() {
  std::lock_guard lock(state_->mutex);
  state_->lines.clear();
}

// The clock is installed before the loop reset and the reset hooks run.
TaskEnvironment::TaskEnvironment() {
  core::setDefaultSinkEnabled(false);
  core::installClock(&clock_);
  core::RunLoop::main().reset();
  core::RunLoop::main().bindToCurrentThread();
  core::runResetHooks();
}

TaskEnvironment::~TaskEnvironment() {
  // Let background work finish before the clock it reads goes away.
  core::BackgroundWork::waitUntilQuiet(std::chrono::seconds(10));
  core::RunLoop::main().reset();
  core::runResetHooks();
  // A reply handed to a queue just before the reset dropped its transfer still runs, and may post
  // to the main loop: let it end, and drop what it posted, before the clock goes.
  core::BackgroundWork::waitUntilQuiet(std::chrono::seconds(10));
  // This second reset drops anything posted to the main loop after the first one.
  core::RunLoop::main().reset();
  core::installClock(nullptr);
  core::setDefaultSinkEnabled(true);
}

// Waits for background work, then runs one due task and starts over. It ends only when no task is
// due and nothing is in flight. Work still running after a 30-second wait loops again rather than
// being skipped.
void TaskEnvironment::runUntilIdle() {
  auto& loop = core::RunLoop::main();
  for (;;) {
    core::BackgroundWork::waitUntilQuiet(std::chrono::seconds(30));
    if (loop.runOneDueTask()) continue;
    if (core::BackgroundWork::inFlight() == 0) break;
  }
}

// For example, at 0 with d = 10 s and tasks due at 3 s and 12 s: the clock moves to 3 s and that
// task runs. The 12 s task is past the target, so the clock moves to 10 s and the loop ends.
// nextDueTime is read anew each round, so tasks posted along the way are picked up in due order.
void TaskEnvironment::fastForwardBy(core::Duration d) {
  const core::Duration target = clock_.now() + d;
  auto& loop = core::RunLoop::main();
  for (;;) {
    runUntilIdle();
    auto due = loop.nextDueTime();
    if (!due || *due > target) break;
    clock_.advanceTo(*due);
  }
  clock_.advanceTo(target);
  runUntilIdle();
}

// `done` is checked after every task. Waits last at most 50 ms, so results that never post to the
// loop are still noticed promptly.
bool TaskEnvironment::runUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeLimit) {
  auto& loop = core::RunLoop::main();
  const auto deadline = std::chrono::steady_clock::now() + realTimeLimit;
  for (;;) {
    while (loop.runOneDueTask()) {
      if (done()) return true;
    }
    if (done()) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero()) return false;
    loop.waitForDueTask(std::min(left, std::chrono::milliseconds(50)));
  }
}

size_t TaskEnvironment::pendingTaskCount() const { return core::RunLoop::main().pendingTaskCount(); }

std::optional<core::Duration> TaskEnvironment::nextTaskDelay() const { return core::RunLoop::main().nextTaskDelay(); }

}  // namespace testing
