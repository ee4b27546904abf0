/*
 * Table-driven checks of the value helpers: rounding and truncating doubles to a number of decimal
 * places, parsing hex colour text, recognising web addresses, asking the shared application
 * whether a link can be opened, and formatting a date. The rounding and truncating cases pin down
 * inputs where scaling by a power of ten overflows or underflows, and the value must then come
 * back unchanged. The date test swaps process environment variables and restores them afterwards.
 */
#include "foundation-kit/value_extensions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/testing/task_environment.h"
#include "platform/ui/application.h"

namespace lumora {
namespace {

TEST(ValueExtensions, RoundingToPlaces) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int places;
    double expected;
  };
  // Halves round away from zero (-2.5 to -3, 2.5 to 3); 1.005 at two places gives 1.0 because the
  // double stored for 1.005 lies slightly below it; negative places round to tens, so 123.456 at
  // -1 gives 120.
  const Case cases[] = {
      {1.25, 1, 1.3}, {-2.5, 0, -3}, {2.5, 0, 3}, {1.005, 2, 1.0}, {123.456, -1, 120},
      {1e308, 2, 1e308},    // the scaled value is not finite: unchanged
      {5.5, 400, 5.5},      // 10^400 is not finite: unchanged
      {5.5, -400, 5.5},     // 10^-400 is zero: unchanged rather than 0 / 0
      {inf, 2, inf},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(rounded(c.value, c.places), c.expected) << c.value << " @" << c.places;
  }
  // A NaN input stays NaN.
  EXPECT_TRUE(std::isnan(rounded(std::nan(""), 2)));
}

TEST(ValueExtensions, TruncatingToPlaces) {
  struct Case {
    double value;
    int places;
    double expected;
  };
  // Truncation drops digits toward zero for both signs, so 0.99 and -0.99 at zero places both
  // become 0.
  const Case cases[] = {
      {-2.349, 2, -2.34}, {2.349, 2, 2.34}, {0.99, 0, 0}, {-0.99, 0, 0},
      {1e17, 3, 1e17},      // 1e20 does not fit 64 bits: unchanged
      {9.3e18, 0, 9.3e18},  // above 2^63: unchanged
      {-9.223372036854775808e18, 0, -9.223372036854775808e18},  // exactly -2^63 fits
      {1e308, 10, 1e308},
      {7.25, -400, 7.25},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(truncated(c.value, c.places), c.expected) << c.value << " @" << c.places;
  }
}

TEST(ValueExtensions, ColourFromHex) {
  // The expected colour uses the alpha of 0.5 that every parse in the table passes in.
  const ui::Color orange(1, 136 / 255.0, 0, 0.5);
  struct Case {
    const char* text;
    std::optional<ui::Color> colour;
  };
  // Surrounding whitespace and one leading # are accepted and letter case is ignored; a doubled #,
  // a length other than six digits, non-hex digits, a leading minus and empty text give no colour.
  const Case cases[] = {
      {" #ff8800 ", orange},
      {"FF8800", orange},
      {"\n#Ff8800\t", orange},
      {"##FF8800", std::nullopt},
      {"#FFF", std::nullopt},
      {"#FF88001", std::nullopt},
      {"GG8800", std::nullopt},
      {"+F8800", ui::Color(0x0F / 255.0, 0x88 / 255.0, 0, 0.5)},  // the integer parser's "+"
      {"-F8800", std::nullopt},
      {"", std::nullopt},
      {"#", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(colorFromHex(c.text, 0.5), c.colour) << c.text;
}

TEST(ValueExtensions, WebAddressTest) {
  // Only lowercase http or https schemes count; a bare "https:" is accepted while text containing
  // a space is not.
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com", true}, {"http://x", true},  {"HTTP://x", false}, {"ftp://x", false},
      {"example.com", false},        {"", false},         {"http://a b", false}, {"https:", true},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(isValidWebURL(text), valid) << text;
}

TEST(ValueExtensions, CanOpenAsksTheApplicationForValidAddresses) {
  testing::TaskEnvironment env;
  EXPECT_TRUE(canOpenURL("https://example.com"));
  EXPECT_FALSE(canOpenURL("not a url"));
  // Turning the scheme off on the shared application makes a valid https address unopenable, so
  // canOpenURL asks the application after validating.
  ui::Application::shared().setCanOpenScheme("https", false);
  EXPECT_FALSE(canOpenURL("https://example.com"));
  EXPECT_FALSE(canOpenURL("unknownscheme://x"));
}

TEST(ValueExtensions, DateStringUsesThePosixLocale) {
  testing::TaskEnvironment env;
  // TZ and LANG are saved as copies because later setenv calls may invalidate the pointers getenv
  // returned.
  const char* saved = std::getenv("TZ");
  const std::string keep = saved ? saved : "";
  setenv("TZ", "UTC", 1);
  const char* lang = std::getenv("LANG");
  const std::string keepLang = lang ? lang : "";
  setenv("LANG", "de_DE.UTF-8", 1);
  const ui::Date date = std::chrono::system_clock::from_time_t(1700000000);
  // With a German LANG the day and month names still come out in English, and TZ set to UTC fixes
  // the hour, so the result does not depend on the machine.
  EXPECT_EQ(stringWithFormat(date, "EEE, d MMM yyyy HH:mm"), "Tue, 14 Nov 2023 22:13");
  if (saved) {
    setenv("TZ", keep.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  if (lang) {
    setenv("LANG", keepLang.c_str(), 1);
  } else {
    unsetenv("LANG");
  }
}

}  // namespace
}  // namespace lumora
