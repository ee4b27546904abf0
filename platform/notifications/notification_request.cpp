/*
 * Finds the next matching local time by stepping day by day from `from`, up to four years ahead.
 * values() turns each time field into a list of candidates. Each day is normalised with mktime and
 * checked against year, month, day and weekday. Then its candidate times are tried in ascending
 * order, and the first one after the start that mktime leaves unchanged is returned.
 */
#include "platform/notifications/notification_request.h"

#include <ctime>
#include <vector>

namespace notifications {
namespace {

// The values a field may take: the one given, every value when a finer field is given, or its
// lowest value when it is finer than every given field.
std::vector<int> values(const std::optional<int>& given, bool finerGiven, int low, int high) {
  // With only minute 30 given, hours become 0..23 because a finer field is given, and seconds
  // become {0}, so the result is every hour at HH:30:00.
  if (given) return {*given};
  if (!finerGiven) return {low};
  std::vector<int> all;
  for (int v = low; v <= high; ++v) all.push_back(v);
  return all;
}

}  // namespace

std::optional<SystemTime> CalendarTrigger::nextTriggerDate(SystemTime from) const {
  const DateComponents& c = components_;
  if (!c.year && !c.month && !c.day && !c.weekday && !c.hour && !c.minute && !c.second) return std::nullopt;
  const bool secondGiven = c.second.has_value();
  const bool minuteOrFiner = c.minute || secondGiven;
  const bool hourOrFiner = c.hour || minuteOrFiner;
  const bool dayOrFiner = c.day || c.weekday || hourOrFiner;

  const std::time_t start = std::chrono::system_clock::to_time_t(from);
  std::tm startTm{};
  localtime_r(&start, &startTm);

  const auto hours = values(c.hour, minuteOrFiner, 0, 23);
  const auto minutes = values(c.minute, secondGiven, 0, 59);
  const auto seconds = values(c.second, false, 0, 59);

  // Four years of days covers any date that exists, including 29 February.
  for (int dayOffset = 0; dayOffset <= 4 * 366; ++dayOffset) {
    std::tm day{};
    day.tm_year = startTm.tm_year;
    day.tm_mon = startTm.tm_mon;
    day.tm_mday = startTm.tm_mday + dayOffset;
    // Noon keeps a clock change near midnight from moving the date, and mktime carries an
    // overflowing day into the next month, so 31 plus 1 becomes day 1.
    day.tm_hour = 12;
    day.tm_isdst = -1;
    if (std::mktime(&day) == static_cast<std::time_t>(-1)) return std::nullopt;
    const int year = day.tm_year + 1900, month = day.tm_mon + 1, mday = day.tm_mday, weekday = day.tm_wday + 1;
    if (c.year && *c.year != year) {
      // Days only increase, so a year already passed can never match.
      if (*c.year < year) return std::nullopt;
      continue;
    }
    if (c.month && *c.month != month) continue;
    // When no day, weekday or time field is given, only the first of the month matches.
    if (c.day ? *c.day != mday : (!dayOrFiner && mday != 1)) continue;
    if (c.weekday && *c.weekday != weekday) continue;
    for (int h : hours)
      for (int m : minutes)
        for (int s : seconds) {
          std::tm t{};
          t.tm_year = day.tm_year;
          t.tm_mon = day.tm_mon;
          t.tm_mday = mday;
          t.tm_hour = h;
          t.tm_min = m;
          t.tm_sec = s;
          t.tm_isdst = -1;
          const std::time_t when = std::mktime(&t);
          // Times at or before the start are skipped, so the result lies strictly after `from`.
          if (when == static_cast<std::time_t>(-1) || when <= start) continue;
          // mktime moves a time that does not exist (a skipped hour, hour 25) elsewhere.
          if (t.tm_mday != mday || t.tm_hour != h || t.tm_min != m || t.tm_sec != s) continue;
          return std::chrono::system_clock::from_time_t(when);
        }
  }
  return std::nullopt;
}

}  // namespace notifications
