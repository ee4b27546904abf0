/*
 * Styles the no-internet screen's labels and reports how the screen leaves. The screen beneath is
 * told it reappears, and onDismissed fires only once this screen is no longer presented.
 */
#include "app-shell/internet_vc.h"

#include "platform/ui/font.h"

namespace lumora {
void InternetVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // The title is set at 40 points and the message at 14; any extra labels are left alone.
  const double sizes[] = {40, 14};
  for (size_t i = 0; i < lbl_connections.size() && i < 2; ++i) {
    if (lbl_connections[i]) lbl_connections[i]->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", sizes[i]));
  }
}

void InternetVC::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  if (auto presenter = presentingViewController()) presenter->viewWillAppear(true);
}

void InternetVC::viewDidDisappear(bool animated) {
  ui::ViewController::viewDidDisappear(animated);
  if (!isPresented() && onDismissed) onDismissed();
}

}  // namespace lumora
