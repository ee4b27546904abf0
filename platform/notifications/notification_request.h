#pragma once
// Local notification requests: content, a calendar trigger and the request that joins them.
#include <chrono>
#include <optional>
#include <string>

namespace notifications {

// UNNotificationSound; only the default sound exists here.
struct NotificationSound {
  std::string name;
  static NotificationSound defaultSound() { return {"default"}; }
  bool operator==(const NotificationSound&) const = default;
};

// UNMutableNotificationContent.
struct NotificationContent {
  std::string title;
  std::string subtitle;
  std::string body;
  std::optional<NotificationSound> sound;
  std::optional<int> badge;
  bool operator==(const NotificationContent&) const = default;
};

// The calendar fields a trigger matches; weekday 1 is Sunday. Fields left out match any value,
// except those finer than the finest given one, which match their lowest value
// ({hour 9} fires at 09:00:00, {minute 30} every hour at half past).
struct DateComponents {
  std::optional<int> year{};
  std::optional<int> month{};
  std::optional<int> day{};
  std::optional<int> weekday{};
  std::optional<int> hour{};
  std::optional<int> minute{};
  std::optional<int> second{};
  bool operator==(const DateComponents&) const = default;
};

using SystemTime = std::chrono::system_clock::time_point;

// UNCalendarNotificationTrigger, matched in the device's current calendar and time zone.
class CalendarTrigger {
 public:
  CalendarTrigger(DateComponents dateMatching, bool repeats) : components_(dateMatching), repeats_(repeats) {}

  const DateComponents& dateComponents() const { return components_; }
  bool repeats() const { return repeats_; }
  // The first whole second after `from` whose local date and time match; nothing when no date
  // within four years does (an impossible date, or no field given). A time skipped by a clock
  // change does not match on that day.
  std::optional<SystemTime> nextTriggerDate(SystemTime from) const;

  bool operator==(const CalendarTrigger&) const = default;

 private:
  DateComponents components_;
  bool repeats_;
};

// UNNotificationRequest; a request without a trigger is delivered at once.
struct NotificationRequest {
  std::string identifier;
  NotificationContent content;
  std::optional<CalendarTrigger> trigger;
  bool operator==(const NotificationRequest&) const = default;
};

}  // namespace notifications
