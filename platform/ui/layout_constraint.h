#pragma once
// NSLayoutConstraint: items, attributes, relation, multiplier, constant, priority, identifier and
// whether it is active. The layout pass (layout_engine.h) turns the active ones into frames; a
// change of constant, priority or activity marks layout as needed. Items are held weakly (views
// own their constraints). Main thread only.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

namespace ui {

class View;
class LayoutConstraint;

// A number of a constraint that tells it when it changes, so `c->constant = 8` marks layout as
// needed while reading and writing stay plain assignments.
template <typename T>
class ConstraintNumber {
 public:
  ConstraintNumber(LayoutConstraint& owner, T value) : owner_(owner), value_(value) {}
  ConstraintNumber(const ConstraintNumber&) = delete;
  ConstraintNumber& operator=(const ConstraintNumber& other) { return *this = other.value_; }
  ConstraintNumber& operator=(T value);
  ConstraintNumber& operator+=(T delta) { return *this = value_ + delta; }
  ConstraintNumber& operator-=(T delta) { return *this = value_ - delta; }
  operator T() const { return value_; }
  T value() const { return value_; }
  friend std::ostream& operator<<(std::ostream& os, const ConstraintNumber& n) { return os << n.value_; }

 private:
  LayoutConstraint& owner_;
  T value_;
};

class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
 public:
  enum class Attribute {
    NotAnAttribute,
    Left,
    Right,
    Top,
    Bottom,
    Leading,
    Trailing,
    Width,
    Height,
    CenterX,
    CenterY,
    LastBaseline,
    FirstBaseline,
  };
  enum class Relation { LessThanOrEqual, Equal, GreaterThanOrEqual };

  static constexpr float kRequired = 1000;

  LayoutConstraint() = default;
  LayoutConstraint(const LayoutConstraint&) = delete;
  LayoutConstraint& operator=(const LayoutConstraint&) = delete;

  static std::shared_ptr<LayoutConstraint> make(const std::shared_ptr<View>& item, Attribute attribute,
                                                Relation relation, const std::shared_ptr<View>& toItem,
                                                Attribute toAttribute, CGFloat multiplier, CGFloat constant);
  // The same with either item standing for its view's safe-area layout guide.
  static std::shared_ptr<LayoutConstraint> make(const std::shared_ptr<View>& item, bool itemSafeArea,
                                                Attribute attribute, Relation relation,
                                                const std::shared_ptr<View>& toItem, bool toItemSafeArea,
                                                Attribute toAttribute, CGFloat multiplier, CGFloat constant);

  std::shared_ptr<View> firstItem() const { return first_.lock(); }
  Attribute firstAttribute() const { return firstAttribute_; }
  Relation relation() const { return relation_; }
  std::shared_ptr<View> secondItem() const { return second_.lock(); }
  Attribute secondAttribute() const { return secondAttribute_; }
  CGFloat multiplier() const { return multiplier_; }
  // Whether an item is its view's safe-area layout guide rather than the view itself.
  bool firstItemIsSafeArea() const { return firstSafeArea_; }
  bool secondItemIsSafeArea() const { return secondSafeArea_; }

  ConstraintNumber<CGFloat> constant{*this, 0};
  ConstraintNumber<float> priority{*this, kRequired};
  std::string identifier;

  // "img.top == view.top + 60": outlet names, else class names.
  std::string description() const;
  // Called by the numbers when they change.
  void numberChanged();

  bool isActive() const;
  // Activating adds it to the nearest common ancestor of its items; deactivating removes it.
  void setActive(bool active);
  static void activate(const std::vector<std::shared_ptr<LayoutConstraint>>& cs);
  static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& cs);
  // The view that holds it while active.
  std::shared_ptr<View> holder() const { return holder_.lock(); }

 private:
  friend class View;
  std::weak_ptr<View> first_;
  Attribute firstAttribute_ = Attribute::NotAnAttribute;
  Relation relation_ = Relation::Equal;
  std::weak_ptr<View> second_;
  Attribute secondAttribute_ = Attribute::NotAnAttribute;
  CGFloat multiplier_ = 1;
  bool firstSafeArea_ = false;
  bool secondSafeArea_ = false;
  std::weak_ptr<View> holder_;
};

template <typename T>
ConstraintNumber<T>& ConstraintNumber<T>::operator=(T value) {
  if (value != value_) {
    value_ = value;
    owner_.numberChanged();
  }
  return *this;
}

// view.topAnchor and friends; `safeArea` makes it view.safeAreaLayoutGuide's anchor.
struct LayoutAnchor {
  std::shared_ptr<View> view;
  LayoutConstraint::Attribute attribute;
  bool safeArea = false;

  std::shared_ptr<LayoutConstraint> constraint(const LayoutAnchor& equalTo, CGFloat constant = 0) const;
  std::shared_ptr<LayoutConstraint> constraint(const LayoutAnchor& equalTo, CGFloat multiplier, CGFloat constant) const;
  std::shared_ptr<LayoutConstraint> constraint(LayoutConstraint::Relation relation, const LayoutAnchor& to,
                                               CGFloat constant = 0) const;
  // Dimension anchors: width/height equal to a constant.
  std::shared_ptr<LayoutConstraint> constraint(CGFloat equalToConstant) const;
};

LayoutAnchor anchor(const std::shared_ptr<View>& view, LayoutConstraint::Attribute attribute);
LayoutAnchor safeAreaAnchor(const std::shared_ptr<View>& view, LayoutConstraint::Attribute attribute);

}  // namespace ui
