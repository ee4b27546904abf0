#include "platform/ui/layout_constraint.h"

#include "platform/ui/view.h"

namespace ui {

std::shared_ptr<LayoutConstraint> LayoutConstraint::make(const std::shared_ptr<View>& item, Attribute attribute,
                                                         Relation relation, const std::shared_ptr<View>& toItem,
                                                         Attribute toAttribute, CGFloat multiplier, CGFloat constant) {
  auto c = std::make_shared<LayoutConstraint>();
  c->first_ = item;
  c->firstAttribute_ = attribute;
  c->relation_ = relation;
  c->second_ = toItem;
  c->secondAttribute_ = toItem ? toAttribute : Attribute::NotAnAttribute;
  c->multiplier_ = multiplier;
  c->constant = constant;
  return c;
}

bool LayoutConstraint::isActive() const { return holder() != nullptr; }

void LayoutConstraint::setActive(bool active) {
  if (!active) {
    if (auto h = holder()) h->removeConstraint(shared_from_this());
    return;
  }
  if (isActive()) return;
  auto a = firstItem();
  auto b = secondItem();
  if (!a) return;
  // The nearest common ancestor of both items holds it.
  std::shared_ptr<View> holderView = a;
  if (b) {
    holderView = nullptr;
    for (auto v = a; v && !holderView; v = v->superview())
      if (v == b || b->isDescendant(*v)) holderView = v;
  }
  if (holderView) holderView->addConstraint(shared_from_this());
}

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

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraint(LayoutConstraint::Relation relation, const LayoutAnchor& to,
                                                           CGFloat constant) const {
  return LayoutConstraint::make(view, attribute, relation, to.view, to.attribute, 1, constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraint(CGFloat equalToConstant) const {
  return LayoutConstraint::make(view, attribute, LayoutConstraint::Relation::Equal, nullptr,
                                LayoutConstraint::Attribute::NotAnAttribute, 1, equalToConstant);
}

LayoutAnchor anchor(const std::shared_ptr<View>& view, LayoutConstraint::Attribute attribute) { return {view, attribute}; }

}  // namespace ui
