/*
 * Walks recursively from the start controller through navigation, tab and presentation links until
 * no link leads further, and returns that last controller.
 */
#include "app-shell/top_view_controller.h"

#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"

namespace lumora {

std::shared_ptr<ui::ViewController> topViewController(const std::shared_ptr<ui::ViewController>& start) {
  if (!start) return nullptr;
  if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(start)) {
    return topViewController(nav->visibleViewController());
  }
  if (auto tab = std::dynamic_pointer_cast<ui::TabBarController>(start)) {
    // A tab bar with no selection is not returned yet: it falls through to the check of its own
    // presented controller.
    if (auto selected = tab->selectedViewController()) return topViewController(selected);
  }
  if (auto presented = start->presentedViewController()) return topViewController(presented);
  return start;
}

}  // namespace lumora
