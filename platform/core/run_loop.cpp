/*
 * Delayed tasks are kept as (due, seq) keys in a set, ordered by due tick and then by post order,
 * beside a map from seq to task; both always hold the same seqs. takeDue pops the first key only
 * once its tick has come on the installed clock. For example, at tick 10, posting A with delay 5
 * and then B and C with none gives keys (15,1), (10,2), (10,3), so B, C and A run in that order.
 */
#include "platform/core/run_loop.h"

namespace core {

RunLoop& RunLoop::main() {
  static RunLoop* loop = new RunLoop();  // process lifetime: background threads may still post
  return *loop;
}

TaskId RunLoop::post(Task task, Duration delay) {
  // The clamp keeps a task from landing ahead of tasks already due; at tick 10, a delay of -3
  // would otherwise key it at 7.
  if (delay < Duration::zero()) delay = Duration::zero();
  int64_t due = (clock().now() + delay).count();
  std::lock_guard lock(mutex_);
  uint64_t seq = nextSeq_++;
  order_.insert(Key{due, seq});
  tasks_.emplace(seq, std::move(task));
  wake_.notify_all();
  return seq;
}

void RunLoop::cancel(TaskId id) {
  std::lock_guard lock(mutex_);
  auto it = tasks_.find(id);
  if (it == tasks_.end()) return;
  tasks_.erase(it);
  // This is a linear search because the set is ordered by due tick, not by seq.
  for (auto k = order_.begin(); k != order_.end(); ++k) {
    if (k->seq == id) {
      order_.erase(k);
      break;
    }
  }
}

std::optional<std::pair<RunLoop::Key, Task>> RunLoop::takeDue() {
  std::lock_guard lock(mutex_);
  if (order_.empty()) return std::nullopt;
  Key k = *order_.begin();
  if (k.due > clock().now().count()) return std::nullopt;
  order_.erase(order_.begin());
  auto it = tasks_.find(k.seq);
  Task t = std::move(it->second);
  tasks_.erase(it);
  return std::make_pair(k, std::move(t));
}

bool RunLoop::runOneDueTask() {
  auto due = takeDue();
  if (!due) return false;
  // The task runs outside the lock, so it may post or cancel; an empty task is skipped but still
  // counts as run.
  if (due->second) due->second();
  return true;
}

size_t RunLoop::runDueTasks() {
  size_t n = 0;
  while (runOneDueTask()) ++n;
  return n;
}

void RunLoop::run() {
  bindToCurrentThread();
  {
    std::lock_guard lock(mutex_);
    quit_ = false;
  }
  for (;;) {
    runDueTasks();
    std::unique_lock lock(mutex_);
    if (quit_) return;
    if (order_.empty()) {
      wake_.wait(lock);
    } else {
      // Waits in real time for the tick gap to the earliest task; a post or quit wakes it early,
      // and the loop checks again.
      int64_t wait = order_.begin()->due - clock().now().count();
      if (wait > 0) wake_.wait_for(lock, Duration(wait));
    }
  }
}

void RunLoop::quit() {
  std::lock_guard lock(mutex_);
  quit_ = true;
  wake_.notify_all();
}

bool RunLoop::waitForDueTask(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return wake_.wait_for(lock, limit, [&] {
    return !order_.empty() && order_.begin()->due <= clock().now().count();
  });
}

size_t RunLoop::pendingTaskCount() const {
  std::lock_guard lock(mutex_);
  return order_.size();
}

std::optional<Duration> RunLoop::nextDueTime() const {
  std::lock_guard lock(mutex_);
  if (order_.empty()) return std::nullopt;
  return Duration(order_.begin()->due);
}

std::optional<Duration> RunLoop::nextTaskDelay() const {
  auto due = nextDueTime();
  if (!due) return std::nullopt;
  Duration d = *due - clock().now();
  return d < Duration::zero() ? Duration::zero() : d;
}

void RunLoop::bindToCurrentThread() {
  std::lock_guard lock(mutex_);
  mainThread_ = std::this_thread::get_id();
}

bool RunLoop::isMainThread() const {
  std::lock_guard lock(mutex_);
  return mainThread_ == std::this_thread::get_id();
}

void RunLoop::reset() {
  std::unordered_map<uint64_t, Task> dropped;
  {
    std::lock_guard lock(mutex_);
    order_.clear();
    dropped.swap(tasks_);
    quit_ = false;
  }
  // Destroyed outside the lock: a task's captures may post or cancel.
}

}  // namespace core
