/*
 * Builds constraints from items and anchors, renders them as readable text, and places them on the
 * view that holds them. Each LayoutAnchor helper ends in make, and the safe-area variant of make
 * is layered on the plain one. Activation finds the nearest common ancestor of the items and hands
 * the constraint to it. A change of constant or priority reaches the layout engine only while some
 * view holds the constraint.
 */
#include "platform/ui/layout_constraint.h"

#include <cstdio>

#include "platform/ui/layout_engine.h"
#include "platform/ui/view.h"

namespace ui {

namespace {

// Text used by description; NotAnAttribute has no name and gives an empty string.
const char* attributeName(LayoutConstraint::Attribute a) {
  using A = LayoutConstraint::Attribute;
  switch (a) {
    case A::Left: return "left";
    case A::Right: return "right";
    case A::Top: return "top";
    case A::Bottom: return "bottom";
    case A::Leading: return "leading";
    case A::Trailing: return "trailing";
    case A::Width: return "width";
    case A::Height: return "height";
    case A::CenterX: return "centerX";
    case A::CenterY: return "centerY";
    case A::LastBaseline: return "lastBaseline";
    case A::FirstBaseline: return "firstBaseline";
    case A::NotAnAttribute: break;
  }
  return "";
}

// An item whose view has been destroyed prints as "(gone)", and an empty outlet name falls back to
// the class name.
std::string itemName(const std::shared_ptr<View>& v, bool safeArea) {
  if (!v) return "(gone)";
  std::string name = v->outletName().empty() ? v->className() : v->outletName();
  return safeArea ? name + ".safeArea" : name;
}

// Formats with %g, so 60 prints as "60" and 0.5 as "0.5", with at most six significant digits.
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

std::shared_ptr<LayoutConstraint> LayoutConstraint::make(const std::shared_ptr<View>& item, Attribute attribute,
                                                         Relation relation, const std::shared_ptr<View>& toItem,
                                                         Attribute toAttribute, CGFloat multiplier, CGFloat constant) {
  auto c = std::make_shared<LayoutConstraint>();
  c->first_ = item;
  c->firstAttribute_ = attribute;
  c->relation_ = relation;
  c->second_ = toItem;
  // Without a second item the second attribute is forced to NotAnAttribute, whatever toAttribute
  // was passed. Description and the layout engine then read it as a constant-only constraint.
  c->secondAttribute_ = toItem ? toAttribute : Attribute::NotAnAttribute;
  c->multiplier_ = multiplier;
  c->constant = constant;
  return c;
}

std::shared_ptr<LayoutConstraint> LayoutConstraint::make(const std::shared_ptr<View>& item, bool itemSafeArea,
                                                         Attribute attribute, Relation relation,
                                                         const std::shared_ptr<View>& toItem, bool toItemSafeArea,
                                                         Attribute toAttribute, CGFloat multiplier, CGFloat constant) {
  auto c = make(item, attribute, relation, toItem, toAttribute, multiplier, constant);
  c->firstSafeArea_ = itemSafeArea;
  // A safe-area flag without a second item is dropped for the same reason.
  c->secondSafeArea_ = toItem && toItemSafeArea;
  return c;
}

std::string LayoutConstraint::description() const {
  std::string out = itemName(firstItem(), firstSafeArea_) + "." + attributeName(firstAttribute_);
  out += relation_ == Relation::Equal ? " == " : relation_ == Relation::LessThanOrEqual ? " <= " : " >= ";
  bool hasSecond = secondAttribute_ != Attribute::NotAnAttribute;
  if (hasSecond) {
    // A multiplier of 1 is left out; a multiplier of 2 gives "img.width == 2 × view.width".
    if (multiplier_ != 1) out += number(multiplier_) + " × ";
    out += itemName(secondItem(), secondSafeArea_) + "." + attributeName(secondAttribute_);
    // A negative constant prints as its magnitude after a minus, so -8 gives "- 8" rather than "+
    // -8". A zero constant is left out.
    if (constant != 0) out += (constant < 0 ? " - " : " + ") + number(constant < 0 ? -constant : constant.value());
  } else {
    // With no second item the constant stands alone even when it is 0, as in "img.width == 100".
    out += number(constant);
  }
  if (priority < kRequired) out += " @" + number(priority);
  return out;
}

void LayoutConstraint::numberChanged() {
  // Edits to an inactive constraint are not reported; the engine reads the current numbers
  // whenever it collects the constraint.
  if (isActive()) layout::constraintsChanged(*this);
}

// The holder is held weakly, so a constraint whose holding view is destroyed reads as inactive.
bool LayoutConstraint::isActive() const { return holder() != nullptr; }

void LayoutConstraint::setActive(bool active) {
  if (!active) {
    if (auto h = holder()) h->removeConstraint(shared_from_this());
    return;
  }
  if (isActive()) return;
  auto a = firstItem();
  auto b = secondItem();
  // With its first item gone the constraint cannot be placed and stays inactive.
  if (!a) return;
  // The nearest common ancestor of both items holds it.
  std::shared_ptr<View> holderView = a;
  // Without a second item, the first item holds the constraint. Otherwise the walk climbs from the
  // first item and stops at the first view that is, or contains, the second. Items in different
  // trees find no such view, and the constraint stays inactive without notice.
  if (b) {
    holderView = nullptr;
    for (auto v = a; v && !holderView; v = v->superview())
      if (v == b || b->isDescendant(*v)) holderView = v;
  }
  if (holderView) holderView->addConstraint(shared_from_this());
}

// Null entries are skipped, and each constraint is activated on its own in list order.
void LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& cs) {
  for (auto& c : cs)
    if (c) c->setActive(true);
}

void LayoutConstraint::deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& cs) {
  for (auto& c : cs)
    if (c) c->setActive(false);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraint(const LayoutAnchor& equalTo, CGFloat constant) const {
  return constraint(LayoutConstraint::Relation::Equal, equalTo, constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraint(const LayoutAnchor& equalTo, CGFloat multiplier,
                                                           CGFloat constant) const {
  return LayoutConstraint::make(view, safeArea, attribute, LayoutConstraint::Relation::Equal, equalTo.view,
                                equalTo.safeArea, equalTo.attribute, multiplier, constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraint(LayoutConstraint::Relation relation, const LayoutAnchor& to,
                                                           CGFloat constant) const {
  return LayoutConstraint::make(view, safeArea, attribute, relation, to.view, to.safeArea, to.attribute, 1, constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraint(CGFloat equalToConstant) const {
  // The engine keeps a constraint with no second item only for width and height, so on a position
  // anchor this has no effect.
  return LayoutConstraint::make(view, safeArea, attribute, LayoutConstraint::Relation::Equal, nullptr, false,
                                LayoutConstraint::Attribute::NotAnAttribute, 1, equalToConstant);
}

LayoutAnchor anchor(const std::shared_ptr<View>& view, LayoutConstraint::Attribute attribute) {
  return {view, attribute, false};
}

LayoutAnchor safeAreaAnchor(const std::shared_ptr<View>& view, LayoutConstraint::Attribute attribute) {
  return {view, attribute, true};
}

}  // namespace ui
