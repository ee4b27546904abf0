/*
 * Draws skeleton placeholders over views marked skeletonable. Marks live in a registry keyed by
 * view address, with a weak pointer beside each; a later view reusing the address of a freed one
 * reads as unmarked once that pointer has expired. Showing replaces any existing placeholder with
 * a SkeletonView subview sized to the view's bounds, and hiding removes it. Both cross-dissolve
 * over the given duration.
 */
#include "platform/components/skeleton.h"

#include <map>

#include "platform/core/module_state.h"
#include "platform/ui/animation.h"

namespace components {
namespace {

// Marked views, by address; a dead entry (a view that is gone) counts as unmarked.
std::map<const ui::View*, std::weak_ptr<const ui::Responder>>& marked() {
  // Built on first use, when the reset hook that empties it is registered once.
  static auto* m = [] {
    auto* map = new std::map<const ui::View*, std::weak_ptr<const ui::Responder>>();
    core::registerResetHook([map] { map->clear(); });
    return map;
  }();
  return *m;
}

void place(ui::View& view, ui::Color color, bool gradient, bool animated, double transition) {
  if (!isSkeletonable(view)) return;
  // Only the first placeholder found is removed before the new one is added.
  if (auto old = skeletonOf(view)) old->removeFromSuperview();
  auto placeholder = std::make_shared<SkeletonView>();
  placeholder->setOutletName("skeleton");
  placeholder->isGradient = gradient;
  placeholder->animated = animated;
  placeholder->baseColor = color;
  placeholder->setBackgroundColor(color);
  // The frame comes from the bounds at this moment and does not follow later resizes.
  placeholder->setFrame(view.bounds());
  placeholder->layer()->setCornerRadius(view.layer()->cornerRadius());
  view.addSubview(placeholder);
  ui::View::transition(view.shared(), transition, ui::AnimationOption::kTransitionCrossDissolve);
}

}  // namespace

void setSkeletonable(ui::View& view, bool skeletonable) {
  auto& m = marked();
  if (skeletonable)
    m[&view] = view.weak_from_this();
  else
    m.erase(&view);
}

bool isSkeletonable(const ui::View& view) {
  auto& m = marked();
  auto it = m.find(&view);
  if (it == m.end()) return false;
  // Expired entries are pruned lazily here.
  if (it->second.expired()) {
    m.erase(it);
    return false;
  }
  return true;
}

std::shared_ptr<SkeletonView> skeletonOf(const ui::View& view) {
  // Returns the first SkeletonView among the direct subviews.
  for (const auto& sub : view.subviews())
    if (auto s = std::dynamic_pointer_cast<SkeletonView>(sub)) return s;
  return nullptr;
}

void showAnimatedGradientSkeleton(ui::View& view, ui::Color baseColor, double transition) {
  place(view, baseColor, true, true, transition);
}

void showSkeleton(ui::View& view, ui::Color color, double transition) { place(view, color, false, false, transition); }

void startSkeletonAnimation(ui::View& view) {
  // Only gradient placeholders can start animating; solid ones are left as they are.
  if (auto s = skeletonOf(view); s && s->isGradient) s->animated = true;
}

void hideSkeleton(ui::View& view, double transition) {
  auto s = skeletonOf(view);
  // Without a placeholder no transition runs.
  if (!s) return;
  s->removeFromSuperview();
  ui::View::transition(view.shared(), transition, ui::AnimationOption::kTransitionCrossDissolve);
}

bool isSkeletonActive(const ui::View& view) { return skeletonOf(view) != nullptr; }

}  // namespace components
