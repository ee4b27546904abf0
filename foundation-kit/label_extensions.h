#pragma once
// Labels that show HTML or open the links in their text. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/color.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"

namespace lumora {

// The HTML document as the label's attributed text (nothing is fetched); `color`, when given,
// colours the whole text. Unreadable HTML leaves the label as it was.
void setHTMLText(ui::Label& label, const std::string& html, std::optional<ui::Color> color = std::nullopt);
// Marks every link in the label's text and makes a tap on one open it (openURLFromLabel:).
// Each call adds one more tap recogniser.
void enableLinkDetection(const std::shared_ptr<ui::Label>& label);
// The action "openURLFromLabel:": the link under the tap opens as an in-app web page from the
// first screen above the label. Only http and https links open; anything else does nothing.
void openURLFromLabel(ui::Label& label, const ui::GestureRecognizer& recognizer);

}  // namespace lumora
