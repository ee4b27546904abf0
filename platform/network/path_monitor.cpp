/*
 * Connects each PathMonitor to one process-wide Source, which holds the host reading, an optional
 * control path and an optional forced state. Starting a monitor registers its Core, starts the
 * netlink watcher unless a control is installed, and queues a first report. Each later change is
 * broadcast to every live monitor's queue, where Core::report drops repeats and calls the handler.
 * Removing the last monitor stops the watcher.
 */
#include "platform/network/path_monitor.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/module_state.h"
#include "platform/core/shutdown.h"
#include "platform/network/host_network.h"
#include "platform/network/netlink_watcher.h"
#include "platform/network/path_source.h"

namespace network {

struct PathMonitor::Core {
  std::mutex mutex;
  UpdateHandler handler;
  std::shared_ptr<core::DispatchQueue> queue;
  bool started = false;
  bool cancelled = false;
  // Written only on the monitor's queue; read anywhere under the mutex.
  std::optional<Path> lastReported;

  // Runs on the monitor's queue. The handler is copied under the lock and called outside it, so it
  // may call setPathUpdateHandler or cancel without deadlock. A burst of route changes that ends
  // on the same path calls nothing.
  void report(const Path& path) {
    UpdateHandler fn;
    {
      std::lock_guard lock(mutex);
      if (cancelled || lastReported == path) return;
      lastReported = path;
      fn = handler;
    }
    if (fn) fn(path);
  }
};

namespace detail {
namespace {

struct Source {
  std::mutex mutex;  // guards everything below but the watcher
  std::vector<std::weak_ptr<PathMonitor::Core>> monitors;
  std::optional<Path> hostPath;
  std::optional<Path> controlPath;
  std::optional<bool> forced;
  bool warnedUnavailable = false;

  // Starting and stopping the watcher joins its thread, so it has a lock of its own that the
  // watcher's own reports never take.
  std::mutex watcherMutex;
  NetlinkWatcher watcher;
  bool watching = false;

  // Precedence: the forced state wins, then the control path, then the host reading. With none of
  // these, the answer is satisfied over "unknown".
  Path effectiveLocked() const {
    if (forced) return *forced ? Path::satisfied("override") : Path::unsatisfied();
    if (controlPath) return *controlPath;
    return hostPath.value_or(Path::satisfied("unknown"));
  }

  void broadcastLocked() {
    const Path path = effectiveLocked();
    std::erase_if(monitors, [](auto& w) { return w.expired(); });
    for (auto& weak : monitors)
      if (auto core = weak.lock()) deliver(core, path);
  }

  // Called on the watcher's thread. It takes only mutex, never watcherMutex, so stop, which joins
  // this thread while holding watcherMutex, cannot wait on it.
  void setHostPath(const Path& path) {
    std::lock_guard lock(mutex);
    hostPath = path;
    broadcastLocked();
  }

  // Both run with watcherMutex held.
  void ensureWatchingLocked() {
    // No new thread once shutdown has begun: its step may already have run.
    if (watching || core::shutdownBegun()) return;
    auto current = watcher.start([this](const Path& p) { setHostPath(p); });
    // When start fails, watching stays false, so the next addMonitor tries again.
    watching = current.has_value();
    std::lock_guard lock(mutex);
    if (current) {
      hostPath = *current;
    } else {
      hostPath = Path::satisfied("unknown");
      if (!warnedUnavailable) {
        warnedUnavailable = true;
        core::systemLog("network: the route socket is not available; the path counts as satisfied");
      }
    }
  }

  void stopWatchingLocked() {
    {
      std::lock_guard lock(mutex);
      // While any monitor remains, the watcher keeps running. Otherwise hostPath is cleared, so
      // currentSystemPath reads the host afresh instead of returning a stale value.
      if (!monitors.empty()) return;
      hostPath.reset();
    }
    if (!watching) return;
    watcher.stop();
    watching = false;
  }
};

Source& source() {
  // Never destroyed; its watcher thread is stopped and joined by the shutdown step.
  static Source* s = [] {
    auto* made = new Source();
    core::addShutdownStep("route watcher", [made](core::ShutdownDeadline) {
      std::lock_guard watcherLock(made->watcherMutex);
      if (made->watching) made->watcher.stop();
      made->watching = false;
      return true;
    });
    return made;
  }();
  return *s;
}

// Clears only the forced state; a control path and the host reading stay.
const bool pathMonitorResetRegistered = core::registerResetHook([] {
  std::lock_guard lock(source().mutex);
  source().forced.reset();
});

}  // namespace

// The queue is copied under the core's lock, and a cancelled core gets nothing queued. A report
// queued before cancel is dropped in report.
void deliver(const std::shared_ptr<PathMonitor::Core>& core, const Path& path) {
  std::shared_ptr<core::DispatchQueue> queue;
  {
    std::lock_guard lock(core->mutex);
    if (core->cancelled) return;
    queue = core->queue;
  }
  if (queue) queue->async([core, path] { core->report(path); });
}

void addMonitor(const std::shared_ptr<PathMonitor::Core>& core) {
  auto& s = source();
  std::lock_guard watcherLock(s.watcherMutex);
  bool needHost;
  {
    std::lock_guard lock(s.mutex);
    needHost = !s.controlPath;
  }
  // s.mutex is released first because ensureWatchingLocked takes it itself. With a control
  // installed, the host is not watched.
  if (needHost) s.ensureWatchingLocked();
  // Registration and the first report happen under one lock, so a change that comes in between
  // is queued after the first report, never before it.
  std::lock_guard lock(s.mutex);
  s.monitors.push_back(core);
  deliver(core, s.effectiveLocked());
}

void removeMonitor(const PathMonitor::Core* core) {
  auto& s = source();
  std::lock_guard watcherLock(s.watcherMutex);
  {
    std::lock_guard lock(s.mutex);
    // Expired entries are pruned at the same time.
    std::erase_if(s.monitors, [core](auto& w) {
      auto strong = w.lock();
      return !strong || strong.get() == core;
    });
  }
  s.stopWatchingLocked();
}

size_t activeMonitorCount() {
  std::lock_guard lock(source().mutex);
  return static_cast<size_t>(std::count_if(source().monitors.begin(), source().monitors.end(),
                                           [](auto& w) { return !w.expired(); }));
}

void setControlPath(std::optional<Path> path) {
  std::lock_guard lock(source().mutex);
  const bool wasInstalled = source().controlPath.has_value();
  source().controlPath = std::move(path);
  // A removed control leaves running monitors on their last report.
  if (source().controlPath || !wasInstalled) source().broadcastLocked();
}

bool controlInstalled() {
  std::lock_guard lock(source().mutex);
  return source().controlPath.has_value();
}

}  // namespace detail

void setForcedState(std::optional<bool> on) {
  auto& s = detail::source();
  std::lock_guard lock(s.mutex);
  // Setting the same value again sends no broadcast.
  if (s.forced == on) return;
  s.forced = on;
  s.broadcastLocked();
}

std::optional<bool> forcedState() {
  std::lock_guard lock(detail::source().mutex);
  return detail::source().forced;
}

Path currentSystemPath() {
  auto& s = detail::source();
  {
    std::lock_guard lock(s.mutex);
    // Once any of the three is known, the answer comes from memory without touching the socket.
    if (s.forced || s.controlPath || s.hostPath) return s.effectiveLocked();
  }
  // No monitor has run yet: read the host once.
  auto host = NetlinkWatcher::readCurrentPath();
  std::lock_guard lock(s.mutex);
  if (s.forced || s.controlPath) return s.effectiveLocked();
  return host.value_or(Path::satisfied("unknown"));
}

PathMonitor::PathMonitor() : core_(std::make_shared<Core>()) {}

PathMonitor::~PathMonitor() { cancel(); }

void PathMonitor::setPathUpdateHandler(UpdateHandler handler) {
  std::lock_guard lock(core_->mutex);
  core_->handler = std::move(handler);
}

// Only the first call with a non-null queue takes effect. A cancelled monitor never starts again.
void PathMonitor::start(std::shared_ptr<core::DispatchQueue> queue) {
  {
    std::lock_guard lock(core_->mutex);
    if (core_->started || core_->cancelled || !queue) return;
    core_->started = true;
    core_->queue = std::move(queue);
  }
  detail::addMonitor(core_);
}

// Can be called more than once. Only a started, not yet cancelled monitor is removed from the
// source. The destructor calls it too.
void PathMonitor::cancel() {
  bool wasRunning;
  {
    std::lock_guard lock(core_->mutex);
    wasRunning = core_->started && !core_->cancelled;
    core_->cancelled = true;
  }
  if (wasRunning) detail::removeMonitor(core_.get());
}

Path PathMonitor::currentPath() const {
  std::lock_guard lock(core_->mutex);
  // Until the first report has run on the queue, this answers unsatisfied.
  return core_->lastReported.value_or(Path::unsatisfied());
}

std::shared_ptr<core::DispatchQueue> PathMonitor::queue() const {
  std::lock_guard lock(core_->mutex);
  return core_->queue;
}

}  // namespace network
