#pragma once
// Module-wide values (configuration entries, flags, counters, lists) register a reset hook here;
// the test task environment runs every hook so each test starts from the values of a new run.
#include <functional>
#include <mutex>
#include <utility>

namespace core {

bool registerResetHook(std::function<void()> hook);
void runResetHooks();

// A value that one thread writes while others read it: every access takes the lock, and a read
// returns a copy, so a reader never sees a half-written value.
template <typename T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  template <typename Fn>
  auto update(Fn&& fn) {
    std::lock_guard lock(mutex_);
    return fn(value_);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace core
