#pragma once
// Screen-level operations: the error alert, dismissing the keyboard by a tap anywhere, and a
// title label in the navigation bar. Main thread only.
#include <memory>
#include <string>

#include "platform/ui/alert_controller.h"
#include "platform/ui/font.h"
#include "platform/ui/paragraph_style.h"
#include "platform/ui/view_controller.h"

namespace lumora {

// An alert titled "Error" with the message and one "OK" (cancel style); not presented.
std::shared_ptr<ui::AlertController> makeErrorAlert(const ui::ViewController& screen, const std::string& message);
// A tap anywhere on the screen's view ends editing; taps still reach buttons, cells and fields.
void hideKeyboardWhenTappedAround(const std::shared_ptr<ui::ViewController>& screen);
// The action "dismissKeyboard": ends editing in the screen's view, forcing the first responder.
void dismissKeyboard(ui::ViewController& screen);
// A sized-to-fit label as the left item (left), the right item (right) or the title view.
void setNavigationTitle(ui::ViewController& screen, const std::string& title, const ui::Font& font,
                        ui::TextAlignment alignment);

}  // namespace lumora
