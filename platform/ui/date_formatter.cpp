/*
 * Formats dates with ICU, building the locale, the pattern formatter and the time zone anew on
 * each string() call; deviceLocaleIdentifier supplies the locale when none is set.
 */
#include "platform/ui/date_formatter.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <memory>

namespace ui {

std::string DateFormatter::deviceLocaleIdentifier() {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* v = std::getenv(name);
    if (!v || !*v) continue;
    std::string s(v);
    // Codeset and modifier are cut: "de_DE.UTF-8" becomes "de_DE" and "sr_RS@latin" becomes
    // "sr_RS".
    if (auto dot = s.find_first_of(".@"); dot != std::string::npos) s.resize(dot);
    // This breaks instead of continuing, so LC_ALL=C wins over a set LANG.
    if (s.empty() || s == "C" || s == "POSIX") break;
    return s;
  }
  return "en_US_POSIX";
}

std::string DateFormatter::string(Date date) const {
  const std::string localeId = localeIdentifier.value_or(deviceLocaleIdentifier());
  const icu::Locale locale = icu::Locale::createCanonical(localeId.c_str());
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(dateFormat), locale, status);
  // An invalid pattern gives an empty string.
  if (U_FAILURE(status)) return {};
  std::unique_ptr<icu::TimeZone> zone(
      timeZoneIdentifier ? icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*timeZoneIdentifier))
                         : icu::TimeZone::detectHostTimeZone());
  if (zone) format.setTimeZone(*zone);
  // ICU takes milliseconds since the Unix epoch; finer parts are truncated.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
  icu::UnicodeString out;
  format.format(static_cast<UDate>(ms), out);
  std::string text;
  out.toUTF8String(text);
  return text;
}

}  // namespace ui
