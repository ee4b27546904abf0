#include "platform/core/dispatch.h"

#include <atomic>
#include <vector>

namespace core {
namespace {

// Never destroyed: a queue's worker may still finish a task while the process exits.
struct Quiet {
  std::mutex mutex;
  std::condition_variable cv;
};
Quiet& quiet() {
  static Quiet* q = new Quiet();
  return *q;
}
std::atomic<size_t> inFlightCount{0};

class MainQueue final : public DispatchQueue {
 public:
  MainQueue() : DispatchQueue("com.apple.main-thread", Kind::Main) {}
  void async(Task task) override { RunLoop::main().post(std::move(task)); }
  bool isCurrent() const override { return RunLoop::main().isMainThread(); }
};

// A worker thread that runs tasks in order. Used by serial queues (one worker) and the global
// pool (several workers sharing one list).
struct TaskList {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<Task> tasks;
  bool stop = false;
};

thread_local const DispatchQueue* currentQueue = nullptr;

void workerLoop(const DispatchQueue* owner, std::shared_ptr<TaskList> list) {
  currentQueue = owner;
  for (;;) {
    Task task;
    {
      std::unique_lock lock(list->mutex);
      list->cv.wait(lock, [&] { return list->stop || !list->tasks.empty(); });
      if (list->tasks.empty()) return;
      task = std::move(list->tasks.front());
      list->tasks.pop_front();
    }
    task();
    task = nullptr;  // captures go before the work counts as done
    BackgroundWork::ended();
  }
}

class SerialQueue final : public DispatchQueue {
 public:
  explicit SerialQueue(std::string label)
      : DispatchQueue(std::move(label), Kind::Serial), list_(std::make_shared<TaskList>()) {}
  ~SerialQueue() override {
    {
      std::lock_guard lock(list_->mutex);
      list_->stop = true;
    }
    list_->cv.notify_all();
    if (worker_.joinable()) {
      if (worker_.get_id() == std::this_thread::get_id()) {
        worker_.detach();  // released by its own last task
      } else {
        worker_.join();
      }
    }
  }
  void async(Task task) override {
    BackgroundWork::began();
    std::lock_guard lock(list_->mutex);
    if (!worker_.joinable()) worker_ = std::thread(workerLoop, this, list_);
    list_->tasks.push_back(std::move(task));
    list_->cv.notify_one();
  }
  bool isCurrent() const override { return currentQueue == this; }

 private:
  std::shared_ptr<TaskList> list_;
  std::thread worker_;
};

class GlobalQueue final : public DispatchQueue {
 public:
  GlobalQueue() : DispatchQueue("com.apple.root.default-qos", Kind::Global), list_(std::make_shared<TaskList>()) {
    unsigned n = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
    for (unsigned i = 0; i < n; ++i) std::thread(workerLoop, this, list_).detach();
  }
  void async(Task task) override {
    BackgroundWork::began();
    std::lock_guard lock(list_->mutex);
    list_->tasks.push_back(std::move(task));
    list_->cv.notify_one();
  }
  bool isCurrent() const override { return currentQueue == this; }

 private:
  std::shared_ptr<TaskList> list_;
};

}  // namespace

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
  static auto* q = new std::shared_ptr<DispatchQueue>(std::make_shared<MainQueue>());
  return *q;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
  static auto* q = new std::shared_ptr<DispatchQueue>(std::make_shared<GlobalQueue>());
  return *q;
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeSerial(std::string label) {
  return std::make_shared<SerialQueue>(std::move(label));
}

void DispatchQueue::asyncAfter(Duration delay, Task task) {
  if (kind_ == Kind::Main) {
    RunLoop::main().post(std::move(task), delay);
    return;
  }
  auto self = shared_from_this();
  RunLoop::main().post([self, task = std::move(task)]() mutable { self->async(std::move(task)); }, delay);
}

void DispatchQueue::sync(const Task& task) {
  if (isCurrent()) {
    task();
    return;
  }
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  async([&] {
    task();
    std::lock_guard lock(m);
    done = true;
    cv.notify_all();
  });
  // On the main queue this only makes progress while another thread drives the main loop.
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return done; });
}

void BackgroundWork::began() { inFlightCount.fetch_add(1); }

void BackgroundWork::ended() {
  if (inFlightCount.fetch_sub(1) == 1) {
    std::lock_guard lock(quiet().mutex);
    quiet().cv.notify_all();
  }
}

size_t BackgroundWork::inFlight() { return inFlightCount.load(); }

bool BackgroundWork::waitUntilQuiet(std::chrono::milliseconds limit) {
  std::unique_lock lock(quiet().mutex);
  return quiet().cv.wait_for(lock, limit, [] { return inFlightCount.load() == 0; });
}

struct DispatchGroup::State {
  std::mutex mutex;
  int count = 0;
  std::vector<std::pair<std::shared_ptr<DispatchQueue>, Task>> waiting;
};

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

void DispatchGroup::enter() {
  std::lock_guard lock(state_->mutex);
  ++state_->count;
}

void DispatchGroup::leave() {
  std::vector<std::pair<std::shared_ptr<DispatchQueue>, Task>> fire;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->count > 0) --state_->count;
    if (state_->count == 0) fire.swap(state_->waiting);
  }
  for (auto& [q, t] : fire) q->async(std::move(t));
}

void DispatchGroup::notify(std::shared_ptr<DispatchQueue> queue, Task task) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->count > 0) {
      state_->waiting.emplace_back(std::move(queue), std::move(task));
      return;
    }
  }
  queue->async(std::move(task));
}

}  // namespace core
