#pragma once
// Navigation-bar styling. Main thread only.
#include <string>

#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/navigation_bar.h"

namespace lumora {

// A new default appearance with these title attributes, used for all three bar states.
void setTitleAttributes(ui::NavigationBar& bar, const ui::Font& font, ui::Color color);
// The system symbol as back indicator (none for an unknown name) with the back title hidden,
// on a copy of the bar's standard appearance, used for all three states; the bar takes the tint.
void setBackIndicator(ui::NavigationBar& bar, const std::string& systemImageName, ui::Color tintColor);

}  // namespace lumora
