#pragma once
// Value operations on dates, numbers, colours and address texts. All but canOpenURL hold no state
// and may run on any thread.
#include <optional>
#include <string>

#include "platform/ui/color.h"
#include "platform/ui/date_formatter.h"

namespace lumora {

// Date.string(withFormat:): the pattern in the fixed locale "en_US_POSIX", device time zone.
std::string stringWithFormat(ui::Date date, const std::string& format);

// Double.rounded(toPlaces:): halves away from zero. A value that cannot be scaled by 10^places
// to a finite number comes back unchanged.
double rounded(double value, int places);
// Double.truncated(toPlaces:): towards zero through a 64-bit whole number. A value whose scaled
// product is not finite or lies outside that range comes back unchanged.
double truncated(double value, int places);

// UIColor(hex:alpha:): "#RRGGBB" or "RRGGBB" (blanks around it ignored); nothing otherwise.
std::optional<ui::Color> colorFromHex(const std::string& hex, double alpha);

// canOpenURL(string:): false for text that is no valid address; else whether the application
// can open it. Main thread.
bool canOpenURL(const std::string& string);
// Whether the text is a valid address with the scheme exactly "http" or "https".
bool isValidWebURL(const std::string& string);

}  // namespace lumora
