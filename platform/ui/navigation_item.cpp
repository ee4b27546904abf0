#include "platform/ui/navigation_item.h"

namespace ui {

bool BarButtonItem::tap() {
  if (!enabled_ || !action_) return false;
  auto action = action_;  // the action may replace itself
  action(*this);
  return true;
}

}  // namespace ui
