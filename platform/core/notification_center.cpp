/*
 * Observers are kept by token with a name and an optional queue. Post picks the entries whose name
 * matches and calls each one on its queue or on the posting thread. The default center lives for
 * the whole process, and the reset hook clears its observers.
 */
#include "platform/core/notification_center.h"

#include <vector>

#include "platform/core/module_state.h"

namespace core {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter* c = [] {
    auto* center = new NotificationCenter();
    registerResetHook([center] { center->removeAll(); });
    return center;
  }();
  return *c;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, Observer observer,
                                                          std::shared_ptr<DispatchQueue> queue) {
  std::lock_guard lock(mutex_);
  Token t = next_++;
  entries_.emplace(t, Entry{std::move(name), std::move(observer), std::move(queue)});
  return t;
}

void NotificationCenter::removeObserver(Token token) {
  std::lock_guard lock(mutex_);
  entries_.erase(token);
}

void NotificationCenter::removeAll() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

void NotificationCenter::post(const std::string& name, std::any object) {
  std::vector<Entry> targets;
  {
    std::lock_guard lock(mutex_);
    // Matching entries are copied under the lock and called after it is released, so an observer
    // may add, remove or post without deadlock.
    for (auto& [t, e] : entries_)
      if (e.name == name) targets.push_back(e);
  }
  Notification n{name, std::move(object)};
  for (auto& e : targets) {
    if (e.queue) {
      e.queue->async([obs = e.observer, n] { obs(n); });
    } else {
      e.observer(n);
    }
  }
}

}  // namespace core
