/*
 * Checks CalendarTrigger::nextTriggerDate in fixed time zones. ZoneScope sets TZ for one test, and
 * local builds instants from wall-clock fields in that zone, so expectations read as local times.
 * The cases show that the result is strictly after the start time, that unset smaller fields count
 * as zero, and that impossible or past matches give nullopt. A second test checks the skipped hour
 * and the local hour across a daylight-saving change.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/notifications/notification_request.h"

namespace {

using notifications::CalendarTrigger;
using notifications::DateComponents;
using notifications::SystemTime;

// Runs a test in a fixed time zone and puts the previous one back. These tests start no thread,
// so changing the environment here races with nothing.
class ZoneScope {
 public:
  explicit ZoneScope(const char* tz) {
    // Copies the old value, since the pointer from getenv may not survive setenv.
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ZoneScope() {
    previous_ ? ::setenv("TZ", previous_->c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> previous_;
};

SystemTime local(int y, int mo, int d, int h, int mi, int s = 0) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  // -1 lets mktime decide whether daylight saving applies on that date.
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

struct Case {
  const char* name;
  DateComponents matching;
  SystemTime from;
  std::optional<SystemTime> expected;
};

TEST(CalendarTriggerTest, NextDateInUtc) {
  ZoneScope zone("UTC0");
  // The first case sets only hour and minute, and 09:30 is still ahead on the same day.
  const auto morning = local(2026, 12, 14, 8, 0);  // a Monday
  const Case cases[] = {
      {"later today", {.hour = 9, .minute = 30}, morning, local(2026, 12, 14, 9, 30)},
      {"already past today", {.hour = 7, .minute = 59}, morning, local(2026, 12, 15, 7, 59)},
      {"exactly now is not after now", {.hour = 8, .minute = 0}, morning, local(2026, 12, 15, 8, 0)},
      {"a fraction of a second past", {.hour = 8, .minute = 0}, morning + std::chrono::milliseconds(300),
       local(2026, 12, 15, 8, 0)},
      {"hour alone means on the hour", {.hour = 20}, morning, local(2026, 12, 14, 20, 0)},
      {"minute alone is every hour", {.minute = 30}, local(2026, 12, 14, 8, 45), local(2026, 12, 14, 9, 30)},
      {"second alone is every minute", {.second = 5}, local(2026, 12, 14, 8, 0, 10), local(2026, 12, 14, 8, 1, 5)},
      {"Sunday morning", {.weekday = 1, .hour = 8}, morning, local(2026, 12, 20, 8, 0)},
      {"day of month at midnight", {.day = 31}, morning, local(2026, 12, 31, 0, 0)},
      {"month alone is its first day", {.month = 2}, morning, local(2027, 2, 1, 0, 0)},
      {"across the year end", {.month = 1, .day = 1, .hour = 0}, morning, local(2027, 1, 1, 0, 0)},
      {"a leap day", {.month = 2, .day = 29, .hour = 12}, morning, local(2028, 2, 29, 12, 0)},
      {"impossible date", {.month = 2, .day = 30}, morning, std::nullopt},
      {"hour out of range", {.hour = 25}, morning, std::nullopt},
      {"a past year", {.year = 2020, .hour = 9}, morning, std::nullopt},
      {"no field", {}, morning, std::nullopt},
  };
  for (const auto& c : cases) {
    // Every case uses the same second constructor argument, so only the matching fields change.
    CalendarTrigger trigger(c.matching, true);
    EXPECT_EQ(trigger.nextTriggerDate(c.from), c.expected) << c.name;
  }
}

TEST(CalendarTriggerTest, FollowsTheLocalClockAcrossDaylightSaving) {
  ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");  // Central Europe, no zone files needed
  // 29 March 2026: clocks go from 02:00 to 03:00, so 02:30 does not exist that day.
  CalendarTrigger skipped({.hour = 2, .minute = 30}, true);
  // The skipped local time is not moved to 03:30; the next match is 02:30 on the following day.
  EXPECT_EQ(skipped.nextTriggerDate(local(2026, 3, 29, 0, 0)), local(2026, 3, 30, 2, 30));
  // A morning reminder keeps its local hour: 09:00 CEST is 07:00 UTC.
  CalendarTrigger nine({.hour = 9}, true);
  auto next = nine.nextTriggerDate(local(2026, 3, 28, 10, 0));
  ASSERT_TRUE(next);
  // From 10:00 on 28 March, 09:00 has passed, so the next match is 29 March after the change; the
  // remainder of 25200 seconds is 07:00 UTC.
  EXPECT_EQ(std::chrono::system_clock::to_time_t(*next) % 86400, 7 * 3600);
}

}  // namespace
