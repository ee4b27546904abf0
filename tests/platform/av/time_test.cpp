/*
 * Checks the rational time type. Sums and differences across timescales are exact and compare by
 * value, and float and scale conversions round half away from zero. Invalid, indefinite and
 * infinite values carry through arithmetic, and overflow saturates. Time ranges are half-open for
 * containment and intersection.
 */
#include "platform/av/time.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using av::Time;
using av::TimeRange;

// The reverse tool's slice loop: slices of S from the end, back to back, while they fit.
int countSlices(Time d, Time s) {
  // Counts whole slices of length s taken back to back from the end of d, with t the length taken
  // so far and b where the next slice would begin. With d = 1.01 s and s = 1/30 s, thirty slices
  // make t = 1 s; then b = 1.01 − 1 − 1/30 is negative, so the first hundredth is left over.
  int n = 0;
  Time t = Time::zero();
  // A non-positive duration, or one shorter than a slice such as 1/60 s, gives no slice at all.
  if (d <= Time::zero() || d - s < Time::zero()) return 0;
  Time b = d - s;
  for (;;) {
    ++n;
    t = t + s;
    if (t >= d) break;
    b = d - t - s;
    if (b < Time::zero()) break;
  }
  return n;
}

TEST(TimeTest, OneSecondCutInThirtiethsGivesExactlyThirtySlices) {
  const Time slice(1, 30);
  for (Time d : {Time(1, 1), Time(600, 600), Time(1000, 1000), Time(15360, 15360), Time(90000, 90000), Time(44100, 44100)}) {
    EXPECT_EQ(countSlices(d, slice), 30) << d.description();
  }
  EXPECT_EQ(countSlices(Time(1010, 1000), slice), 30);  // the first hundredth is left out
  EXPECT_EQ(countSlices(Time(2, 1), slice), 60);
  EXPECT_EQ(countSlices(Time(1, 60), slice), 0);  // shorter than one slice
  Time sum = Time::zero();
  for (int i = 0; i < 30; ++i) sum += slice;
  EXPECT_EQ(sum, Time(1, 1));
}

TEST(TimeTest, ArithmeticAcrossTimescalesIsExact) {
  // The third case needs a common scale of 120000: 4004 + 5000 = 9004 gives 2251/30000, and 4004 −
  // 5000 = −996 gives −249/30000. Results are compared by value, not by their stored scale.
  struct Case {
    Time a, b, sum, diff;
  } cases[] = {
      {Time(1, 3), Time(1, 6), Time(1, 2), Time(1, 6)},
      {Time(15360, 15360), Time(1, 30), Time(31, 30), Time(29, 30)},
      {Time(1001, 30000), Time(1, 24), Time(2251, 30000), Time(-249, 30000)},
      {Time(1, 7), Time(1, 11), Time(18, 77), Time(4, 77)},
      {Time(0, 1), Time(5, 1000000000), Time(5, 1000000000), Time(-5, 1000000000)},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.a + c.b, c.sum) << c.a.description() << " + " << c.b.description();
    EXPECT_EQ(c.a - c.b, c.diff);
  }
  EXPECT_LT(Time(1, 3), Time(334, 1000));
  EXPECT_GT(Time(1, 3), Time(333, 1000));
  EXPECT_EQ(Time(2, 4), Time(1, 2));
}

TEST(TimeTest, ConversionsRoundHalfAwayFromZero) {
  EXPECT_EQ(Time::withSeconds(0.5, 1).value(), 1);
  EXPECT_EQ(Time::withSeconds(-0.5, 1).value(), -1);
  EXPECT_EQ(Time::withSeconds(59.5, 1000000000).timescale(), 1000000000);
  EXPECT_EQ(Time(10, 1).multiplyByFloat64(1.0 / 0.2), Time(50, 1));
  EXPECT_EQ(Time(3, 2).multiplyByFloat64(0.5).value(), 2);  // 1.5 rounds to 2
  EXPECT_EQ(Time(1, 30).multiplyByRatio(3, 2), Time(1, 20));
  // 1/3 s is 333.33 thousandths, which rounds to 333.
  EXPECT_EQ(Time(1, 3).convertScale(1000).value(), 333);
  EXPECT_DOUBLE_EQ(Time(3, 4).seconds(), 0.75);
}

TEST(TimeTest, SpecialValuesPropagate) {
  EXPECT_FALSE(Time().isValid());
  EXPECT_TRUE(std::isnan(Time().seconds()));
  EXPECT_TRUE(std::isnan(Time::indefinite().seconds()));
  EXPECT_TRUE(std::isinf(Time::positiveInfinity().seconds()));
  EXPECT_FALSE((Time() + Time(1, 1)).isValid());
  EXPECT_TRUE((Time::indefinite() + Time(1, 1)).isIndefinite());
  EXPECT_TRUE((Time::positiveInfinity() + Time(1, 1)).isPositiveInfinity());
  // An invalid time sorts below every valid one, even a negative one.
  EXPECT_LT(Time(), Time(-5, 1));
  EXPECT_LT(Time(1000000, 1), Time::positiveInfinity());
  EXPECT_FALSE(Time::withSeconds(NAN, 600).isValid());
  // Overflow does not wrap.
  EXPECT_TRUE((Time(INT64_MAX, 1) + Time(1, 1)).isPositiveInfinity());
}

TEST(TimeTest, RangesIntersectAndContain) {
  TimeRange r(Time(1, 1), Time(2, 1));
  EXPECT_EQ(r.end(), Time(3, 1));
  EXPECT_TRUE(r.containsTime(Time(1, 1)));
  EXPECT_FALSE(r.containsTime(Time(3, 1)));
  // [1, 3) meets [2.5, 12.5) in [2.5, 3), a half second, while [4, 5) does not meet it at all.
  auto i = r.intersection(TimeRange(Time(5, 2), Time(10, 1)));
  EXPECT_EQ(i.start, Time(5, 2));
  EXPECT_EQ(i.duration, Time(1, 2));
  EXPECT_TRUE(r.intersection(TimeRange(Time(4, 1), Time(1, 1))).isEmpty());
}

}  // namespace
