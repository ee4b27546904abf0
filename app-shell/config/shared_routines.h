#pragma once
// Small routines several screens share.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/color.h"

namespace lumora {

// Whether a text is a link the app can download: it holds, in any case, the domain of one of the
// supported sites as a plain substring. An absent or empty text is not.
bool isSupportedVideoLink(const std::optional<std::string>& text);

// The player's position text: "mm:ss" below an hour, "hh:mm:ss" from one hour on; whole days are
// dropped. Fields follow the sign of the argument (-5 reads "00:-5").
std::string formatDuration(int64_t seconds);

// The asset catalog's "AccentColor"; the same purple when the catalog lacks it.
ui::Color accentColor();

}  // namespace lumora
