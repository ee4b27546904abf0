#pragma once
// A timer on the main run loop (Foundation's Timer.scheduledTimer). The run loop keeps a valid
// timer alive; invalidate() stops it. Fires on the main thread; a repeating timer is rescheduled
// from its due time so it does not drift.
#include <functional>
#include <memory>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"

namespace core {

class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Block = std::function<void(Timer&)>;

  static std::shared_ptr<Timer> scheduledTimer(Duration interval, bool repeats, Block block);

  void invalidate();
  bool isValid() const { return valid_; }
  Duration interval() const { return interval_; }
  // Runs the block now, as Timer.fire() does; a non-repeating timer is then invalidated.
  void fire();

 private:
  Timer(Duration interval, bool repeats, Block block);
  void schedule(Duration delay);

  Duration interval_;
  bool repeats_;
  Block block_;
  bool valid_ = true;
  TaskId pending_ = 0;
};

}  // namespace core
