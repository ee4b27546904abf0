/*
 * A process-wide Mersenne Twister behind a mutex, seeded from the system device at construction
 * and again on each module reset. `randomInt` maps raw 64-bit draws to an inclusive range without
 * bias, and `randomUnit` turns one draw into a fraction.
 */
#include "platform/foundation/random.h"

#include "platform/core/module_state.h"

namespace foundation {

RandomSource& RandomSource::shared() {
  // Allocated once and never deleted, so the source outlives static destructors that might still
  // draw from it.
  static RandomSource* source = [] {
    auto* made = new RandomSource();
    core::registerResetHook([made] { made->reseedFromSystem(); });
    return made;
  }();
  return *source;
}

RandomSource::RandomSource() { reseedFromSystem(); }

void RandomSource::seed(std::uint64_t value) {
  std::lock_guard lock(mutex_);
  engine_.seed(value);
}

void RandomSource::reseedFromSystem() {
  std::random_device device;
  // Two device draws fill both 32-bit halves; the lock is taken only after them, so waiting on the
  // device does not block drawers.
  std::uint64_t value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  std::lock_guard lock(mutex_);
  engine_.seed(value);
}

std::int64_t RandomSource::randomInt(std::int64_t lower, std::int64_t upper) {
  if (upper <= lower) return lower;
  std::lock_guard lock(mutex_);
  // Unsigned subtraction avoids signed overflow: lower=-5, upper=5 gives span 10 and range 11.
  auto span = static_cast<std::uint64_t>(upper) - static_cast<std::uint64_t>(lower);
  // The full int64 range would need range = 2^64, which overflows, so a raw draw is used directly.
  if (span == UINT64_MAX) return static_cast<std::int64_t>(engine_());
  std::uint64_t range = span + 1;
  // Rejection keeps every value equally likely.
  std::uint64_t limit = UINT64_MAX - (UINT64_MAX % range);
  std::uint64_t draw;
  do {
    draw = engine_();
  } while (draw >= limit);
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(lower) + draw % range);
}

double RandomSource::randomUnit() {
  std::lock_guard lock(mutex_);
  // The top 53 bits scaled by 2^-53 give a multiple of 2^-53 in [0, 1); 1 itself is never
  // returned.
  return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

}  // namespace foundation
