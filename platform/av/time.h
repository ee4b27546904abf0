#pragma once
// Exact media time, a rational value/timescale like the platform's CMTime. Arithmetic and
// comparison are exact whenever the result fits; mixed timescales meet at a common timescale.
// Plain value type, safe to copy between threads.
#include <cstdint>
#include <string>

namespace av {

class Time {
 public:
  // The invalid time (like kCMTimeInvalid).
  constexpr Time() = default;
  constexpr Time(int64_t value, int32_t timescale) : value_(value), timescale_(timescale), flags_(timescale > 0 ? kValid : 0) {}

  static constexpr Time zero() { return Time(0, 1); }
  static constexpr Time invalid() { return Time(); }
  static Time positiveInfinity();
  static Time indefinite();
  // CMTime(seconds:preferredTimescale:): the value rounded half away from zero.
  static Time withSeconds(double seconds, int32_t preferredTimescale);

  int64_t value() const { return value_; }
  int32_t timescale() const { return timescale_; }
  bool isValid() const { return (flags_ & kValid) != 0; }
  bool isIndefinite() const { return (flags_ & kIndefinite) != 0; }
  bool isPositiveInfinity() const { return (flags_ & kPositiveInfinity) != 0; }
  // Valid and neither indefinite nor infinite.
  bool isNumeric() const { return flags_ == kValid; }

  // CMTimeGetSeconds: NaN for invalid or indefinite, +inf for positive infinity.
  double seconds() const;
  // The same instant at another timescale, rounded half away from zero.
  Time convertScale(int32_t timescale) const;
  // CMTimeMultiplyByFloat64: keeps the timescale, value rounded half away from zero.
  Time multiplyByFloat64(double multiplier) const;
  // time × num / den, exact when the result fits (the timescale grows as needed).
  Time multiplyByRatio(int64_t num, int64_t den) const;

  Time operator+(const Time& o) const;
  Time operator-(const Time& o) const;
  Time& operator+=(const Time& o) { return *this = *this + o; }
  Time& operator-=(const Time& o) { return *this = *this - o; }

  // CMTimeCompare order: invalid < numeric < +inf; indefinite compares as +inf.
  friend int compare(const Time& a, const Time& b);
  bool operator==(const Time& o) const { return compare(*this, o) == 0; }
  bool operator<(const Time& o) const { return compare(*this, o) < 0; }
  bool operator>(const Time& o) const { return compare(*this, o) > 0; }
  bool operator<=(const Time& o) const { return compare(*this, o) <= 0; }
  bool operator>=(const Time& o) const { return compare(*this, o) >= 0; }

  std::string description() const;

 private:
  static constexpr uint32_t kValid = 1, kPositiveInfinity = 4, kIndefinite = 16;
  int64_t value_ = 0;
  int32_t timescale_ = 0;
  uint32_t flags_ = 0;
};

int compare(const Time& a, const Time& b);
inline Time min(const Time& a, const Time& b) { return b < a ? b : a; }
inline Time max(const Time& a, const Time& b) { return a < b ? b : a; }

// CMTimeRange: a start and a duration.
struct TimeRange {
  Time start;
  Time duration;

  TimeRange() = default;
  TimeRange(Time s, Time d) : start(s), duration(d) {}
  static TimeRange fromStartEnd(Time s, Time e) { return TimeRange(s, e - s); }

  Time end() const { return start + duration; }
  bool isValid() const { return start.isNumeric() && duration.isNumeric() && duration >= Time::zero(); }
  bool isEmpty() const { return !isValid() || duration == Time::zero(); }
  bool containsTime(const Time& t) const { return t >= start && t < end(); }
  TimeRange intersection(const TimeRange& o) const;
  bool operator==(const TimeRange& o) const { return start == o.start && duration == o.duration; }
};

}  // namespace av
