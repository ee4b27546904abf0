#pragma once
// Pictures of the screen as the phone shows it: the displayed window's view tree (screens, sheets,
// overlays) drawn at the screen's size, with an alert drawn over a dimmed screen. Main thread only.
#include <string>
#include <vector>

#include "platform/ui/image.h"

namespace device {

// The screen at `scale` pixels a point (2 or 3; anything else gives the screen's own scale).
ui::ImagePtr snapScreen(double scale = 0);

// The console's `snap [FILE]`: writes the PNG and answers one line (where it went, or the error).
// Without FILE the picture goes to snap-N.png in the working folder, N counting up.
std::string snapCommand(const std::vector<std::string>& args);

}  // namespace device
