/*
 * Small value conversions: dates in a fixed locale, rounding and truncating to a number of decimal
 * places, hex colour parsing and address checks. Each function works on its arguments alone,
 * except canOpenURL, which asks the shared application.
 */
#include "foundation-kit/value_extensions.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdint>

#include "platform/foundation/url.h"
#include "platform/ui/application.h"

namespace lumora {

std::string stringWithFormat(ui::Date date, const std::string& format) {
  ui::DateFormatter formatter;
  formatter.dateFormat = format;
  // The fixed en_US_POSIX locale keeps the pattern's output independent of the user's region
  // settings.
  formatter.localeIdentifier = "en_US_POSIX";
  return formatter.string(date);
}

double rounded(double value, int places) {
  const double f = std::pow(10.0, places);
  const double scaled = value * f;
  // f is 0 when a very negative places makes 10^places underflow. Example: rounded(1.25, 1) scales
  // to 12.5, which rounds away from zero to 13, giving 1.3; places of -1 turns 47 into 50.
  if (!std::isfinite(scaled) || f == 0 || !std::isfinite(f)) return value;
  return std::round(scaled) / f;
}

double truncated(double value, int places) {
  const double f = std::pow(10.0, places);
  const double scaled = value * f;
  // 2^63 itself does not fit; -2^63 does.
  constexpr double kLimit = 9223372036854775808.0;
  // These bounds keep the int64 cast defined. truncated(-1.79, 1) scales to -17.9, which cuts to
  // -17, giving -1.7; 2.5e19 with places 0 comes back unchanged.
  if (!std::isfinite(scaled) || f == 0 || !std::isfinite(f) || scaled >= kLimit || scaled < -kLimit) return value;
  return static_cast<double>(static_cast<int64_t>(scaled)) / f;
}

std::optional<ui::Color> colorFromHex(const std::string& hex, double alpha) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(hex);
  // Trim white space and line breaks at both ends, by code point.
  int32_t start = 0, end = text.length();
  while (start < end && u_isUWhiteSpace(text.char32At(start))) start = text.moveIndex32(start, 1);
  while (end > start) {
    const int32_t prev = text.moveIndex32(end, -1);
    if (!u_isUWhiteSpace(text.char32At(prev))) break;
    end = prev;
  }
  icu::UnicodeString trimmed(text, start, end - start);
  // Upper-casing first lets the digit loop accept only 'A' to 'F'.
  trimmed.toUpper(icu::Locale::getRoot());
  std::string s;
  trimmed.toUTF8String(s);
  if (!s.empty() && s[0] == '#') s.erase(0, 1);
  // Exactly six bytes must remain after an optional '#'. ' #ff8800 ' trims and upper-cases to
  // 'FF8800', giving red 1.0, green 136/255 and blue 0.
  if (s.size() != 6) return std::nullopt;
  // The platform's integer parser: an optional "+", then hex digits only.
  size_t i = s[0] == '+' ? 1 : 0;
  if (i == s.size()) return std::nullopt;
  uint32_t value = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return ui::Color(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0, alpha);
}

bool canOpenURL(const std::string& string) {
  const auto url = foundation::URL::fromString(string);
  if (!url) return false;
  return ui::Application::shared().canOpenURL(*url);
}

bool isValidWebURL(const std::string& string) {
  const auto url = foundation::URL::fromString(string);
  // The scheme is compared exactly against 'http' and 'https'.
  return url && (url->scheme() == "http" || url->scheme() == "https");
}

}  // namespace lumora
