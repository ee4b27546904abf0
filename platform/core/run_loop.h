#pragma once
// The main run loop: it owns the main queue and every delayed task of the app (asyncAfter,
// timers, animation completions, periodic observers), ordered by due time with FIFO for ties.
// A task posted with no delay runs after what is already queued. Posting is thread-safe; tasks
// run on the thread that drives the loop (the main thread).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

#include "platform/core/clock.h"

namespace core {

using Task = std::function<void()>;
using TaskId = uint64_t;

class RunLoop {
 public:
  static RunLoop& main();

  // Queues `task` to run `delay` after now on the installed clock. Returns an id for cancel().
  TaskId post(Task task, Duration delay = Duration::zero());
  // Drops a task that has not run yet; no effect once it has run.
  void cancel(TaskId id);

  // Runs every task that is due now, including ones those tasks queue for now. Returns how many ran.
  size_t runDueTasks();
  // Runs the one earliest due task if any. Returns whether one ran.
  bool runOneDueTask();

  // Host: drives the loop on the calling thread in real time until quit().
  void run();
  void quit();
  // Waits (real time) until a task is due or the limit passes; for tests waiting on real I/O.
  bool waitForDueTask(std::chrono::milliseconds limit);

  size_t pendingTaskCount() const;
  // Time from now until the earliest queued task (zero when one is due); nothing when empty.
  std::optional<Duration> nextTaskDelay() const;
  std::optional<Duration> nextDueTime() const;

  // Makes the calling thread the main thread.
  void bindToCurrentThread();
  bool isMainThread() const;
  // Forgets every queued task (test environment start and end).
  void reset();

 private:
  RunLoop() = default;
  struct Key {
    int64_t due;
    uint64_t seq;
    bool operator<(const Key& o) const { return due != o.due ? due < o.due : seq < o.seq; }
  };
  std::optional<std::pair<Key, Task>> takeDue();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::set<Key> order_;
  std::unordered_map<uint64_t, Task> tasks_;  // by seq
  uint64_t nextSeq_ = 1;
  bool quit_ = false;
  std::thread::id mainThread_ = std::this_thread::get_id();
};

inline bool isMainThread() { return RunLoop::main().isMainThread(); }

}  // namespace core
