#pragma once
// What an asynchronous completion hands back to a test. The completion captures the Outcome by
// value and so shares its state: a wait that gives up, a helper that has returned or a fixture
// that is gone leaves nothing behind that writes into a dead frame. Safe from any thread.
#include <memory>
#include <mutex>
#include <utility>

namespace testing {

template <typename T>
class Outcome {
 public:
  // One delivery: `value` replaces what was there.
  void set(T value) const {
    std::lock_guard lock(state_->mutex);
    state_->value = std::move(value);
    ++state_->deliveries;
  }
  // One delivery that edits the value in place, under the lock.
  template <typename Fn>
  void update(Fn&& fn) const {
    std::lock_guard lock(state_->mutex);
    std::forward<Fn>(fn)(state_->value);
    ++state_->deliveries;
  }
  // Back to nothing delivered, for a test that reuses it.
  void reset(T value = T()) const {
    std::lock_guard lock(state_->mutex);
    state_->value = std::move(value);
    state_->deliveries = 0;
  }

  T get() const {
    std::lock_guard lock(state_->mutex);
    return state_->value;
  }
  int count() const {
    std::lock_guard lock(state_->mutex);
    return state_->deliveries;
  }
  bool done() const { return count() > 0; }

 private:
  struct State {
    std::mutex mutex;
    T value{};
    int deliveries = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace testing
