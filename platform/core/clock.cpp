/*
 * Supplies the shared clock: SteadyClock counts from its own construction, and clock() returns the
 * installed clock or a process-wide steady clock that is never destroyed.
 */
#include "platform/core/clock.h"

namespace core {

SteadyClock::SteadyClock() : start_(std::chrono::steady_clock::now()) {}

Duration SteadyClock::now() const {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - start_);
}

namespace {
SteadyClock& steadyClock() {
  static SteadyClock* c = new SteadyClock();  // lives for the process; never destroyed mid-shutdown
  return *c;
}
std::atomic<Clock*> installed{nullptr};
}  // namespace

Clock& clock() {
  // Acquire pairs with the release in installClock, so an installed clock is seen fully built.
  Clock* c = installed.load(std::memory_order_acquire);
  return c ? *c : steadyClock();
}

void installClock(Clock* c) { installed.store(c, std::memory_order_release); }

}  // namespace core
