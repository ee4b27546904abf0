#pragma once
// NSLayoutConstraint as a record: items, attributes, relation, multiplier, constant, identifier
// and whether it is active. Nothing is solved; builders set frames themselves. Items are held
// weakly (views own their constraints). Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

namespace ui {

class View;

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

  static std::shared_ptr<LayoutConstraint> make(const std::shared_ptr<View>& item, Attribute attribute,
                                                Relation relation, const std::shared_ptr<View>& toItem,
                                                Attribute toAttribute, CGFloat multiplier, CGFloat constant);

  std::shared_ptr<View> firstItem() const { return first_.lock(); }
  Attribute firstAttribute() const { return firstAttribute_; }
  Relation relation() const { return relation_; }
  std::shared_ptr<View> secondItem() const { return second_.lock(); }
  Attribute secondAttribute() const { return secondAttribute_; }
  CGFloat multiplier() const { return multiplier_; }

  CGFloat constant = 0;
  float priority = 1000;
  std::string identifier;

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
  std::weak_ptr<View> holder_;
};

// view.topAnchor and friends.
struct LayoutAnchor {
  std::shared_ptr<View> view;
  LayoutConstraint::Attribute attribute;

  std::shared_ptr<LayoutConstraint> constraint(const LayoutAnchor& equalTo, CGFloat constant = 0) const;
  std::shared_ptr<LayoutConstraint> constraint(LayoutConstraint::Relation relation, const LayoutAnchor& to,
                                               CGFloat constant = 0) const;
  // Dimension anchors: width/height equal to a constant.
  std::shared_ptr<LayoutConstraint> constraint(CGFloat equalToConstant) const;
};

LayoutAnchor anchor(const std::shared_ptr<View>& view, LayoutConstraint::Attribute attribute);

}  // namespace ui
