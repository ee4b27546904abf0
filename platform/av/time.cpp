/*
 * Implements av::Time arithmetic with 128-bit intermediates, so a 64-bit value times a 32-bit
 * timescale cannot overflow before the range check. Sums and differences settle the flag cases
 * (invalid, indefinite, infinite) first. They then bring both operands to a shared timescale from
 * commonScale, convert each by rounding half away from zero, and test that the result fits in
 * int64_t. An overflowing sum becomes positive infinity, while an overflowing difference becomes
 * invalid.
 */
#include "platform/av/time.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace av {
namespace {

using i128 = __int128;

// Rounds num/den half away from zero; den > 0.
i128 roundDiv(i128 num, i128 den) {
  // The remainder's sign follows num, so its magnitude is taken before the half test; e.g. -7/2
  // gives q=-3, r=1, and 2≥2 moves q to -4.
  i128 q = num / den, r = num % den;
  if (r < 0) r = -r;
  if (2 * r >= den) q += (num < 0 ? -1 : 1);
  return q;
}

i128 gcd128(i128 a, i128 b) {
  while (b != 0) {
    i128 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

bool fits(i128 v) { return v >= std::numeric_limits<int64_t>::min() && v <= std::numeric_limits<int64_t>::max(); }

// A timescale both times can be written in exactly, or the larger one when the exact one is too big.
int32_t commonScale(int32_t a, int32_t b) {
  // Example: 1000 and 90000 give 90000, so both convert exactly; when the lcm passes INT32_MAX the
  // larger scale is used and the other operand is rounded.
  int64_t l = std::lcm(static_cast<int64_t>(a), static_cast<int64_t>(b));
  if (l <= std::numeric_limits<int32_t>::max()) return static_cast<int32_t>(l);
  return std::max(a, b);
}

// Example: 1/30 at scale 90000 is 90000/30 = 3000, exact.
i128 valueAt(const Time& t, int32_t scale) { return roundDiv(static_cast<i128>(t.value()) * scale, t.timescale()); }

}  // namespace

Time Time::positiveInfinity() {
  Time t(0, 1);
  t.flags_ = kValid | kPositiveInfinity;
  return t;
}

Time Time::indefinite() {
  Time t(0, 1);
  t.flags_ = kValid | kIndefinite;
  return t;
}

Time Time::withSeconds(double s, int32_t preferredTimescale) {
  // There is no negative infinity, so -inf and large negative values become invalid rather than
  // infinite.
  if (std::isnan(s) || preferredTimescale <= 0) return invalid();
  if (std::isinf(s)) return s > 0 ? positiveInfinity() : invalid();
  double v = std::round(s * preferredTimescale);  // std::round rounds halves away from zero
  // 9.2e18 stays below INT64_MAX (about 9.22e18), so the cast below is always in range.
  if (std::fabs(v) > 9.2e18) return s > 0 ? positiveInfinity() : invalid();
  return Time(static_cast<int64_t>(v), preferredTimescale);
}

double Time::seconds() const {
  if (!isValid() || isIndefinite()) return std::numeric_limits<double>::quiet_NaN();
  if (isPositiveInfinity()) return std::numeric_limits<double>::infinity();
  return static_cast<double>(value_) / timescale_;
}

Time Time::convertScale(int32_t timescale) const {
  // Flag times and non-positive targets come back unchanged.
  if (!isNumeric() || timescale <= 0) return *this;
  i128 v = valueAt(*this, timescale);
  if (!fits(v)) return positiveInfinity();
  return Time(static_cast<int64_t>(v), timescale);
}

Time Time::multiplyByFloat64(double m) const {
  // A NaN multiplier invalidates a numeric time; flag times pass through unchanged.
  if (!isNumeric() || std::isnan(m)) return isNumeric() ? invalid() : *this;
  double v = std::round(static_cast<double>(value_) * m);
  if (std::isinf(v) || std::fabs(v) > 9.2e18) return positiveInfinity();
  return Time(static_cast<int64_t>(v), timescale_);
}

Time Time::multiplyByRatio(int64_t num, int64_t den) const {
  // A negative den flips both signs so the timescale stays positive.
  if (!isNumeric() || den == 0) return isNumeric() ? invalid() : *this;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  // Exact: value*num / (timescale*den), reduced until the timescale fits.
  i128 v = static_cast<i128>(value_) * num;
  i128 s = static_cast<i128>(timescale_) * den;
  // Example: 1/30 × 3/2 gives v=3, s=60, g=3, hence 1/20; a zero value gives g=s and reduces to
  // 0/1.
  i128 g = gcd128(v < 0 ? -v : v, s);
  if (g > 1) {
    v /= g;
    s /= g;
  }
  if (s <= std::numeric_limits<int32_t>::max() && fits(v)) return Time(static_cast<int64_t>(v), static_cast<int32_t>(s));
  // The reduced timescale is still too big, so the result is rounded back at the original
  // timescale.
  i128 r = roundDiv(v * timescale_, s);
  if (!fits(r)) return positiveInfinity();
  return Time(static_cast<int64_t>(r), timescale_);
}

Time Time::operator+(const Time& o) const {
  if (!isValid() || !o.isValid()) return invalid();
  if (isIndefinite() || o.isIndefinite()) return indefinite();
  if (isPositiveInfinity() || o.isPositiveInfinity()) return positiveInfinity();
  int32_t s = commonScale(timescale_, o.timescale_);
  i128 v = valueAt(*this, s) + valueAt(o, s);
  if (!fits(v)) return positiveInfinity();
  return Time(static_cast<int64_t>(v), s);
}

Time Time::operator-(const Time& o) const {
  if (!isValid() || !o.isValid()) return invalid();
  if (isIndefinite() || o.isIndefinite()) return indefinite();
  // Subtracting infinity has no representable result.
  if (o.isPositiveInfinity()) return invalid();
  if (isPositiveInfinity()) return positiveInfinity();
  int32_t s = commonScale(timescale_, o.timescale_);
  i128 v = valueAt(*this, s) - valueAt(o, s);
  if (!fits(v)) return invalid();
  return Time(static_cast<int64_t>(v), s);
}

int compare(const Time& a, const Time& b) {
  // Infinite and indefinite share rank 2, so they compare equal to each other.
  auto rank = [](const Time& t) { return !t.isValid() ? 0 : (t.isNumeric() ? 1 : 2); };
  int ra = rank(a), rb = rank(b);
  if (ra != rb || ra != 1) return ra < rb ? -1 : (ra > rb ? 1 : 0);
  // Cross-multiplying compares exactly across timescales: 1/30 vs 2/60 gives 60 vs 60, equal.
  i128 l = static_cast<i128>(a.value()) * b.timescale();
  i128 r = static_cast<i128>(b.value()) * a.timescale();
  return l < r ? -1 : (l > r ? 1 : 0);
}

std::string Time::description() const {
  if (!isValid()) return "invalid";
  if (isIndefinite()) return "indefinite";
  if (isPositiveInfinity()) return "+infinity";
  return std::to_string(value_) + "/" + std::to_string(timescale_);
}

TimeRange TimeRange::intersection(const TimeRange& o) const {
  // Either range invalid yields the empty range at zero.
  if (!isValid() || !o.isValid()) return TimeRange(Time::zero(), Time::zero());
  Time s = max(start, o.start);
  Time e = min(end(), o.end());
  // Disjoint ranges give an empty range at the later start: [0,10) and [20,25) give start 20,
  // duration 0.
  if (e <= s) return TimeRange(s, Time::zero());
  return TimeRange(s, e - s);
}

}  // namespace av
