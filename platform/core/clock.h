#pragma once
// The one clock every delayed task, timer and animation is measured on. The host installs the
// steady clock; tests install a virtual clock that only moves when the test moves it.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace core {

using Duration = std::chrono::nanoseconds;

// Seconds as the platform gives them (fractional) to a duration.
constexpr Duration seconds(double s) {
  return Duration(static_cast<int64_t>(s * 1e9));
}
constexpr double toSeconds(Duration d) {
  return static_cast<double>(d.count()) / 1e9;
}

class Clock {
 public:
  virtual ~Clock() = default;
  // Time since the clock's own epoch; never goes backwards. Safe on any thread.
  virtual Duration now() const = 0;
  virtual bool isVirtual() const { return false; }
};

class SteadyClock final : public Clock {
 public:
  SteadyClock();
  Duration now() const override;

 private:
  std::chrono::steady_clock::time_point start_;
};

// Moves only when advanced; used by the test task environment.
class VirtualClock final : public Clock {
 public:
  Duration now() const override { return Duration(now_.load()); }
  bool isVirtual() const override { return true; }
  void advanceTo(Duration t) {
    int64_t cur = now_.load();
    while (t.count() > cur && !now_.compare_exchange_weak(cur, t.count())) {
    }
  }

 private:
  std::atomic<int64_t> now_{0};
};

// The installed clock (the steady clock unless a test installed another).
Clock& clock();
// Installs a clock; nullptr restores the steady clock. The caller keeps it alive while installed.
void installClock(Clock* clock);

}  // namespace core
