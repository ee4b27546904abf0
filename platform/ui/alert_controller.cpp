/*
 * Finds the first enabled action with a given title, dismisses the alert (animated) if it is
 * presented, then runs that action's handler; a missing action changes nothing and returns false.
 */
#include "platform/ui/alert_controller.h"

namespace ui {

AlertController::AlertController(std::optional<std::string> title, std::optional<std::string> message,
                                 Style preferredStyle)
    : message_(std::move(message)), preferredStyle_(preferredStyle) {
  setTitle(std::move(title));
  // An alert floats over its presenter, which stays on screen.
  setModalPresentationStyle(ModalPresentationStyle::Custom);
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
  if (action) actions_.push_back(std::move(action));
}

bool AlertController::tapAction(const std::string& title) {
  std::shared_ptr<AlertAction> action;
  for (const auto& a : actions_) {
    if (a->title() == title && a->isEnabled()) {
      action = a;
      break;
    }
  }
  if (!action) return false;
  auto keep = shared();
  if (isPresented()) dismiss(true);
  if (action->handler_) {
    // The handler is copied out first, so it can replace or clear its own action's handler while
    // it runs.
    auto handler = action->handler_;
    handler(*action);
  }
  return true;
}

}  // namespace ui
