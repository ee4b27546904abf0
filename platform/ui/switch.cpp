/*
 * A tap flips an enabled switch and sends valueChanged; a disabled switch ignores it.
 */
#include "platform/ui/switch.h"

namespace ui {

void Switch::handleTap() {
  if (!isEnabled()) return;
  on_ = !on_;
  sendActions(ControlEvent::kValueChanged);
}

}  // namespace ui
