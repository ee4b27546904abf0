#pragma once
// Dispatch queues. The main queue is the main run loop. Serial and global queues are real
// threads, so thread checkers see the real hops; their delayed work still waits on the one clock
// (it is held by the main run loop until due, then handed to the queue). Once shutdown has begun
// (platform/core/shutdown.h) queues drop work instead of running it.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"

namespace core {

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
 public:
  enum class Kind { Main, Serial, Global };

  static std::shared_ptr<DispatchQueue> main();
  // The shared concurrent queue (a small pool of threads).
  static std::shared_ptr<DispatchQueue> global();
  static std::shared_ptr<DispatchQueue> makeSerial(std::string label);

  virtual ~DispatchQueue() = default;
  virtual void async(Task task) = 0;
  void asyncAfter(Duration delay, Task task);
  // Runs `task` on the queue and waits for it. Never call on the same serial queue.
  void sync(const Task& task);

  const std::string& label() const { return label_; }
  Kind kind() const { return kind_; }
  // Whether the calling thread is running a task of this queue.
  virtual bool isCurrent() const = 0;

 protected:
  DispatchQueue(std::string label, Kind kind) : label_(std::move(label)), kind_(kind) {}

 private:
  std::string label_;
  Kind kind_;
};

// Counts work queued or running on serial and global queues, so a test can wait until the
// background is quiet before it runs the main queue again.
class BackgroundWork {
 public:
  static void began();
  static void ended();
  static size_t inFlight();
  // Waits (real time) until nothing is in flight or the limit passes. Returns whether quiet.
  static bool waitUntilQuiet(std::chrono::milliseconds limit);
};

// dispatch_group: enter/leave pairs and a notify block run on a queue when the count reaches 0.
class DispatchGroup {
 public:
  DispatchGroup();
  void enter();
  void leave();
  void notify(std::shared_ptr<DispatchQueue> queue, Task task);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Hop to the main queue and run `fn(guarded)` only if the guarded object is still alive.
template <typename T, typename Fn>
void onMain(std::weak_ptr<T> guard, Fn fn) {
  DispatchQueue::main()->async([guard = std::move(guard), fn = std::move(fn)]() mutable {
    if (auto strong = guard.lock()) fn(*strong);
  });
}

}  // namespace core
