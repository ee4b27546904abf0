/*
 * Control state and target-action dispatch: state() folds three flags into a bit mask, addTarget
 * and addAction append entries under increasing ids, and sendActions runs the entries that match,
 * in the order they were added. An entry whose weakly held target has died stays in the list until
 * it is removed, but dispatch and actionNames skip it.
 */
#include "platform/ui/control.h"

namespace ui {

ControlState Control::state() const {
  // Example: a disabled, selected control gives kDisabled | kSelected = 2 | 4 = 6; an enabled,
  // plain one gives kNormal, 0.
  ControlState s = ControlStates::kNormal;
  if (!enabled_) s |= ControlStates::kDisabled;
  if (selected_) s |= ControlStates::kSelected;
  if (highlighted_) s |= ControlStates::kHighlighted;
  return s;
}

Control::ActionId Control::addTarget(std::weak_ptr<const void> target, std::string actionName, Action action,
                                     ControlEvents events) {
  std::weak_ptr<const void> empty;
  // An empty weak_ptr is ordered neither before nor after another empty one, so hasTarget is false
  // only for {}; a target that has already expired still counts as one, so its action is skipped.
  bool hasTarget = target.owner_before(empty) || empty.owner_before(target);
  ActionId id = nextId_++;
  targets_.push_back({id, std::move(target), hasTarget, std::move(actionName), std::move(action), events});
  return id;
}

Control::ActionId Control::addAction(Action action, ControlEvents events, std::string actionName) {
  return addTarget({}, std::move(actionName), std::move(action), events);
}

void Control::removeTarget(ActionId id) {
  std::erase_if(targets_, [&](const Target& t) { return t.id == id; });
}

std::vector<std::string> Control::actionNames(ControlEvents events) const {
  std::vector<std::string> out;
  for (const auto& t : targets_)
    if ((t.events & events) && !(t.hasTarget && t.target.expired())) out.push_back(t.name);
  return out;
}

size_t Control::targetCount(ControlEvents events) const { return actionNames(events).size(); }

void Control::sendActions(ControlEvents events) {
  // An action may remove targets or release the control; work on a copy.
  auto keep = weak_from_this().lock();
  // Targets added while this loop runs take effect only on the next call.
  auto targets = targets_;
  for (auto& t : targets) {
    if (!(t.events & events)) continue;
    auto alive = t.target.lock();
    if (t.hasTarget && !alive) continue;
    if (t.action) t.action(*this);
  }
}

std::shared_ptr<View> Control::hitTest(Point p) {
  if (!enabled_) return nullptr;
  return View::hitTest(p);
}

void Control::handleTap() {
  if (!enabled_) return;
  sendActions(ControlEvent::kTouchDown);
  // Touch-down goes first; up-inside and primary action go in one call, so an action registered
  // for both runs once per tap.
  sendActions(ControlEvent::kTouchUpInside | ControlEvent::kPrimaryActionTriggered);
}

}  // namespace ui
