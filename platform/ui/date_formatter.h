#pragma once
// DateFormatter on ICU patterns. Without an explicit locale or time zone the device's are used:
// the locale from LC_ALL, LC_TIME or LANG ("en_GB.UTF-8" → en_GB; none or "C" → en_US_POSIX) and
// the time zone from TZ (else the host's). A formatter is not shared between threads; making one
// per call, as callers do, is safe anywhere.
#include <chrono>
#include <optional>
#include <string>

namespace ui {

using Date = std::chrono::system_clock::time_point;

class DateFormatter {
 public:
  std::string dateFormat;
  std::optional<std::string> localeIdentifier;    // e.g. "en_US_POSIX"
  std::optional<std::string> timeZoneIdentifier;  // e.g. "UTC", "Europe/Berlin"

  std::string string(Date date) const;

  static std::string deviceLocaleIdentifier();
};

}  // namespace ui
