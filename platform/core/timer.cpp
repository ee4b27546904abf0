/*
 * A timer posts one run-loop task at a time. That task holds the timer, so a valid timer stays
 * alive while it is scheduled, and invalidate cancels the task and drops the block.
 */
#include "platform/core/timer.h"

namespace core {

Timer::Timer(Duration interval, bool repeats, Block block)
    : interval_(interval < Duration(100000) ? Duration(100000) : interval),  // 0.1 ms floor as on the platform
      repeats_(repeats),
      block_(std::move(block)) {}

std::shared_ptr<Timer> Timer::scheduledTimer(Duration interval, bool repeats, Block block) {
  std::shared_ptr<Timer> t(new Timer(interval, repeats, std::move(block)));
  t->schedule(t->interval_);
  return t;
}

void Timer::schedule(Duration delay) {
  auto self = shared_from_this();  // the run loop holds the timer while it is valid
  pending_ = RunLoop::main().post(
      [self] {
        self->pending_ = 0;
        if (!self->valid_) return;
        // The timer is rescheduled before the block runs, so a block that invalidates the timer
        // also cancels the next firing.
        if (self->repeats_) self->schedule(self->interval_);
        // The block is copied so that invalidate inside it, which clears block_, does not destroy
        // the function while it runs.
        auto block = self->block_;
        if (block) block(*self);
        if (!self->repeats_) self->invalidate();
      },
      delay);
}

void Timer::fire() {
  if (!valid_) return;
  auto self = shared_from_this();
  auto block = block_;
  if (block) block(*this);
  if (!repeats_) invalidate();
}

void Timer::invalidate() {
  if (!valid_) return;
  valid_ = false;
  if (pending_) RunLoop::main().cancel(pending_);
  pending_ = 0;
  block_ = nullptr;
}

}  // namespace core
