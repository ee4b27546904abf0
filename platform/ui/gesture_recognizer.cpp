/*
 * Target-action dispatch for simulated gestures. fire and drag store the root-coordinate location
 * and set the state for each phase. They call sendActions once per phase and then reset the state
 * to Possible, so handlers see Began, Changed or Ended only while they run. location() converts
 * the stored root point into whichever view a handler asks about.
 */
#include "platform/ui/gesture_recognizer.h"

#include "platform/ui/view.h"

namespace ui {

void GestureRecognizer::addTarget(std::weak_ptr<const void> target, std::string actionName, Action action) {
  Target t;
  // A default-made weak pointer means no target to outlive.
  std::weak_ptr<const void> empty;
  // Neither ordering holds only when both share the empty owner, so hasTarget is false for an
  // empty target. A pointer taken from an object that has since died still has an owner and counts
  // as a target.
  t.hasTarget = target.owner_before(empty) || empty.owner_before(target);
  t.target = std::move(target);
  t.name = std::move(actionName);
  t.action = std::move(action);
  targets_.push_back(std::move(t));
}

std::vector<std::string> GestureRecognizer::actionNames() const {
  std::vector<std::string> out;
  for (const auto& t : targets_) out.push_back(t.name);
  return out;
}

Point GestureRecognizer::location(const View* in) const {
  if (!in) return locationInRoot_;
  return in->convertFrom(locationInRoot_, nullptr);
}

void GestureRecognizer::sendActions() {
  // Keeps the recogniser alive, when a shared_ptr owns it, and loops over a copy of the targets.
  // An action may therefore remove targets or drop the last outside reference without breaking the
  // loop.
  auto keep = weak_from_this().lock();
  auto targets = targets_;
  for (auto& t : targets) {
    if (t.hasTarget && t.target.expired()) continue;
    auto alive = t.target.lock();  // held while the action runs
    if (t.action) t.action(*this);
  }
}

bool GestureRecognizer::fire(Point pointInView) {
  auto v = view();
  if (!v || !isEnabled) return false;
  locationInRoot_ = v->convert(pointInView, nullptr);
  state_ = State::Ended;
  sendActions();
  state_ = State::Possible;
  return true;
}

bool GestureRecognizer::fire() {
  auto v = view();
  if (!v) return false;
  Rect b = v->bounds();
  return fire(Point{b.midX(), b.midY()});
}

bool LongPressGestureRecognizer::fire(Point pointInView) {
  auto v = view();
  if (!v || !isEnabled) return false;
  setLocationInRoot(v->convert(pointInView, nullptr));
  setState(State::Began);
  sendActions();
  setState(State::Ended);
  sendActions();
  setState(State::Possible);
  return true;
}

Point PanGestureRecognizer::translation(const View*) const { return translation_; }

void PanGestureRecognizer::setTranslation(Point t, const View*) { translation_ = t; }

Point PanGestureRecognizer::velocity(const View*) const { return {0, 0}; }

bool PanGestureRecognizer::drag(Point from, Point to, int steps) {
  auto v = view();
  if (!v || !isEnabled) return false;
  if (steps < 1) steps = 1;
  translation_ = {0, 0};
  setLocationInRoot(v->convert(from, nullptr));
  setState(State::Began);
  sendActions();
  // The translation is relative to what the handler last set (it often resets it to zero).
  Point last = from;
  // Each step adds only its own displacement to whatever translation_ holds. From (0, 0) to (10,
  // 0) in two steps the first step gives (5, 0); if the handler then zeroes it, the second step
  // gives (5, 0) again, not (10, 0).
  for (int i = 1; i <= steps; ++i) {
    double f = static_cast<double>(i) / steps;
    Point p{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f};
    translation_ = {translation_.x + p.x - last.x, translation_.y + p.y - last.y};
    last = p;
    setLocationInRoot(v->convert(p, nullptr));
    setState(State::Changed);
    sendActions();
  }
  setState(State::Ended);
  sendActions();
  setState(State::Possible);
  return true;
}

}  // namespace ui
