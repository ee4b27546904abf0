#include "platform/core/dispatch.h"

#include "platform/core/module_state.h"
#include "platform/core/shutdown.h"

#include <algorithm>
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
  bool stop = false;      // the queue goes away: run what is queued, then end
  bool dropping = false;  // shutdown: drop what is queued and take nothing more
  unsigned workers = 0;   // live worker threads
};

// Destroys dropped tasks outside any lock (their captures may queue work) and balances the count.
void discard(std::deque<Task>& dropped) {
  while (!dropped.empty()) {
    Task task = std::move(dropped.front());
    dropped.pop_front();
    task = nullptr;
    BackgroundWork::ended();
  }
}

void workerLoop(const DispatchQueue* owner, std::shared_ptr<TaskList> list);

// Every worker thread the queues started and every task list, so shutdown can stop and join them.
class Workers {
 public:
  // Starts a worker for `list` (list mutex held by the caller). False once shutdown has begun.
  bool start(const DispatchQueue* owner, const std::shared_ptr<TaskList>& list) {
    std::lock_guard lock(mutex_);
    if (shuttingDown_) return false;
    ++list->workers;
    ++live_;
    threads_.push_back({list, std::thread(workerLoop, owner, list)});
    return true;
  }

  void track(const std::shared_ptr<TaskList>& list) {
    std::lock_guard lock(mutex_);
    std::erase_if(lists_, [](auto& w) { return w.expired(); });
    lists_.push_back(list);
  }

  bool shuttingDown() const { return stopping_.load(); }

  // The worker's last act.
  void exited() {
    std::lock_guard lock(mutex_);
    --live_;
    exitedCv_.notify_all();
  }

  // A serial queue going away joins its own worker (drained first); on that worker itself the
  // thread is let go, as it is only returning from its last task.
  void joinWorkersOf(const TaskList* list) {
    std::vector<std::thread> mine;
    {
      std::lock_guard lock(mutex_);
      for (auto it = threads_.begin(); it != threads_.end();) {
        if (it->first.get() == list) {
          mine.push_back(std::move(it->second));
          it = threads_.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (auto& t : mine) {
      if (t.get_id() == std::this_thread::get_id()) {
        t.detach();
      } else {
        t.join();
      }
    }
  }

  // Shutdown, first half: refuse work and drop what is queued on every list.
  void stopTakingWork() {
    std::vector<std::shared_ptr<TaskList>> lists;
    {
      std::lock_guard lock(mutex_);
      shuttingDown_ = true;
      stopping_ = true;
      for (auto& weak : lists_)
        if (auto list = weak.lock()) lists.push_back(list);
    }
    for (auto& list : lists) {
      std::deque<Task> dropped;
      {
        std::lock_guard lock(list->mutex);
        list->dropping = true;
        dropped.swap(list->tasks);
      }
      list->cv.notify_all();
      discard(dropped);
    }
  }

  // Shutdown, second half: waits until every worker has ended (false at `until`)...
  bool waitForExits(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    return exitedCv_.wait_until(lock, until, [&] { return live_ == 0; });
  }

  // ...then joins them.
  void joinExited() {
    std::unique_lock lock(mutex_);
    std::vector<std::pair<std::shared_ptr<TaskList>, std::thread>> threads;
    threads.swap(threads_);
    lock.unlock();
    for (auto& [list, t] : threads)
      if (t.joinable()) t.join();
  }

  // Tests start over after a shutdown: queues take work again and start new workers.
  void reopen() {
    std::vector<std::shared_ptr<TaskList>> lists;
    {
      std::lock_guard lock(mutex_);
      if (!shuttingDown_) return;
      shuttingDown_ = false;
      stopping_ = false;
      for (auto& weak : lists_)
        if (auto list = weak.lock()) lists.push_back(list);
    }
    for (auto& list : lists) {
      std::lock_guard lock(list->mutex);
      list->dropping = false;
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable exitedCv_;
  bool shuttingDown_ = false;
  std::atomic<bool> stopping_{false};  // shuttingDown_ for workers, read without the lock
  size_t live_ = 0;
  std::vector<std::pair<std::shared_ptr<TaskList>, std::thread>> threads_;
  std::vector<std::weak_ptr<TaskList>> lists_;
};

Workers& workers() {
  static Workers* w = new Workers();  // process lifetime, like the queues it tracks
  return *w;
}

thread_local const DispatchQueue* currentQueue = nullptr;

void workerLoop(const DispatchQueue* owner, std::shared_ptr<TaskList> list) {
  currentQueue = owner;
  for (;;) {
    Task task;
    {
      std::unique_lock lock(list->mutex);
      list->cv.wait(lock, [&] { return list->stop || list->dropping || !list->tasks.empty(); });
      // Once shutdown has begun no queued task starts, even before this list hears of it.
      if (list->dropping || list->tasks.empty() || workers().shuttingDown()) {
        --list->workers;
        break;
      }
      task = std::move(list->tasks.front());
      list->tasks.pop_front();
    }
    task();
    task = nullptr;  // captures go before the work counts as done
    BackgroundWork::ended();
  }
  list.reset();
  workers().exited();
}

// Queues `task` on `list`, starting workers up to `wanted`. A refused task is dropped.
void enqueue(const DispatchQueue* owner, const std::shared_ptr<TaskList>& list, unsigned wanted, Task task) {
  BackgroundWork::began();
  {
    std::lock_guard lock(list->mutex);
    if (!list->dropping) {
      while (list->workers < wanted && workers().start(owner, list)) {
      }
      if (list->workers > 0) {
        list->tasks.push_back(std::move(task));
        list->cv.notify_one();
        return;
      }
      list->dropping = true;  // shutdown has begun and this list was not yet told
    }
  }
  task = nullptr;
  BackgroundWork::ended();
}

class SerialQueue final : public DispatchQueue {
 public:
  explicit SerialQueue(std::string label)
      : DispatchQueue(std::move(label), Kind::Serial), list_(std::make_shared<TaskList>()) {
    workers().track(list_);
  }
  ~SerialQueue() override {
    {
      std::lock_guard lock(list_->mutex);
      list_->stop = true;
    }
    list_->cv.notify_all();
    workers().joinWorkersOf(list_.get());
  }
  void async(Task task) override { enqueue(this, list_, 1, std::move(task)); }
  bool isCurrent() const override { return currentQueue == this; }

 private:
  std::shared_ptr<TaskList> list_;
};

class GlobalQueue final : public DispatchQueue {
 public:
  GlobalQueue()
      : DispatchQueue("com.apple.root.default-qos", Kind::Global),
        list_(std::make_shared<TaskList>()),
        size_(std::max(2u, std::min(4u, std::thread::hardware_concurrency()))) {
    workers().track(list_);
  }
  void async(Task task) override { enqueue(this, list_, size_, std::move(task)); }
  bool isCurrent() const override { return currentQueue == this; }

 private:
  std::shared_ptr<TaskList> list_;
  unsigned size_;
};

struct Steps {
  std::mutex mutex;
  std::vector<std::pair<std::string, ShutdownStep>> steps;
};
Steps& steps() {
  static Steps* s = new Steps();
  return *s;
}

const bool reopenRegistered = registerResetHook([] { workers().reopen(); });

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
  // Done when the queued block is destroyed: after it ran, or when shutdown dropped it unrun.
  struct Done {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  };
  auto done = std::make_shared<Done>();
  struct Signal {
    std::shared_ptr<Done> done;
    ~Signal() {
      std::lock_guard lock(done->m);
      done->done = true;
      done->cv.notify_all();
    }
  };
  std::shared_ptr<Signal> signal(new Signal{done});
  async([&task, signal]() mutable {
    task();
    signal.reset();
  });
  signal.reset();
  // On the main queue this only makes progress while another thread drives the main loop.
  std::unique_lock lock(done->m);
  done->cv.wait(lock, [&] { return done->done; });
}

void BackgroundWork::began() { inFlightCount.fetch_add(1); }

void BackgroundWork::ended() {
  if (inFlightCount.fetch_sub(1) == 1) {
    std::lock_guard lock(quiet().mutex);
    quiet().cv.notify_all();
  }
}

size_t BackgroundWork::inFlight() { return inFlightCount.load(); }

void addShutdownStep(std::string name, ShutdownStep step) {
  std::lock_guard lock(steps().mutex);
  steps().steps.emplace_back(std::move(name), std::move(step));
}

bool shutdownBegun() { return workers().shuttingDown(); }

bool shutdown(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  workers().stopTakingWork();
  std::vector<std::pair<std::string, ShutdownStep>> copy;
  {
    std::lock_guard lock(steps().mutex);
    copy = steps().steps;
  }
  bool stopped = true;
  for (auto& [name, step] : copy) stopped = step(deadline) && stopped;
  // Nothing runs the main loop any more. What it holds is dropped while waiting, which also
  // lets a worker go that waits in sync() for the main queue.
  bool exited = false;
  for (;;) {
    RunLoop::main().reset();
    const auto now = std::chrono::steady_clock::now();
    if (exited || now >= deadline) break;
    exited = workers().waitForExits(std::min(deadline, now + std::chrono::milliseconds(50)));
  }
  if (!exited) return false;
  workers().joinExited();
  return stopped;
}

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
