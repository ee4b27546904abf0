/*
 * Simulates a scroll view: the content offset is the bounds origin, and setContentOffset moves it
 * and tells the delegate. adjustedContentInset adds the safe area to contentInset according to the
 * adjustment behavior, and the minimum and maximum offsets, clamping, scroll-to-visible and paging
 * all derive from it. drag replays a finger in steps and picks a target from the release velocity
 * or the nearest page. decelerationStep then runs once per frame on the main run loop, easing the
 * offset toward that target until it is within half a point. A new drag, or an outside call to
 * setContentOffset, stops any deceleration that is running.
 */
#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace ui {

namespace {

// Closer than this to its target, a decelerating offset is done (half a point).
constexpr double kSettleDistance = 0.5;
// Slower than this (points per millisecond), a paged release goes to the nearest page.
constexpr double kPagingFlickVelocity = 0.1;

}  // namespace

// The posted step only holds a weak pointer, but cancelling keeps a dead task off the run loop.
ScrollView::~ScrollView() {
  if (stepTask_) core::RunLoop::main().cancel(stepTask_);
}

void ScrollView::setContentOffset(Point offset, bool) {
  // An outside offset change ends deceleration; the step's own calls set stepping_ so they do not.
  if (!stepping_ && decelerating_) stopDecelerating();
  Rect b = bounds();
  if (b.origin == offset) return;
  setBounds(Rect(offset, b.size));
  if (auto d = scrollDelegate()) d->scrollViewDidScroll(*this);
}

EdgeInsets ScrollView::adjustedContentInset() const {
  EdgeInsets out = contentInset;
  if (contentInsetAdjustmentBehavior == ContentInsetAdjustmentBehavior::Never) return out;
  // Outside a window nothing covers the view.
  const View* root = this;
  while (auto s = root->superview()) root = s.get();
  // Walks to the top-most ancestor; only a window root adds the safe area.
  if (!dynamic_cast<const Window*>(root)) return out;
  const Size b = bounds().size;
  bool vertical = true, horizontal = true;
  // Except with Always, an axis is adjusted only when the content plus its insets overflows the
  // bounds.
  if (contentInsetAdjustmentBehavior != ContentInsetAdjustmentBehavior::Always) {
    vertical = contentSize_.height + contentInset.top + contentInset.bottom > b.height;
    horizontal = contentSize_.width + contentInset.left + contentInset.right > b.width;
  }
  if (contentInsetAdjustmentBehavior == ContentInsetAdjustmentBehavior::Automatic && !vertical) {
    auto owner = std::dynamic_pointer_cast<ViewController>(owningController());
    // Under Automatic, a view owned by a controller inside a navigation controller still gets the
    // top and bottom safe area even when it cannot scroll vertically.
    vertical = owner && owner->navigationController();
  }
  const EdgeInsets safe = safeAreaInsets();
  if (vertical) {
    out.top += safe.top;
    out.bottom += safe.bottom;
  }
  if (horizontal) {
    out.left += safe.left;
    out.right += safe.right;
  }
  return out;
}

void ScrollView::safeAreaMayHaveChanged() {
  const EdgeInsets now = adjustedContentInset();
  if (now == appliedInset_) return;
  const EdgeInsets before = appliedInset_;
  appliedInset_ = now;
  // While a finger or deceleration drives the offset, the new inset is only recorded.
  if (dragging_ || decelerating_) return;
  Point offset = contentOffset();
  // An offset resting at the old top edge, for example −47, follows the inset to the new edge, so
  // content stays just below the bar.
  if (offset.y == -before.top) offset.y = -now.top;
  if (offset.x == -before.left) offset.x = -now.left;
  setContentOffset(offset);
}

Point ScrollView::minContentOffset() const {
  const EdgeInsets in = adjustedContentInset();
  return {-in.left, -in.top};
}

Point ScrollView::maxContentOffset() const {
  const EdgeInsets in = adjustedContentInset();
  Size b = bounds().size;
  // Never below the minimum: with content height 2000, bottom inset 34 and bounds height 844 the
  // maximum y is 1190; content shorter than the view gives max equal to min, so it cannot scroll.
  return {std::max(-in.left, contentSize_.width + in.right - b.width),
          std::max(-in.top, contentSize_.height + in.bottom - b.height)};
}

bool ScrollView::canScrollHorizontally() const { return maxContentOffset().x > minContentOffset().x; }

bool ScrollView::canScrollVertically() const { return maxContentOffset().y > minContentOffset().y; }

Point ScrollView::clamped(Point offset) const {
  Point lo = minContentOffset(), hi = maxContentOffset();
  return {std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y)};
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
  Point target = offsetShowing(rect);
  if (target != contentOffset()) setContentOffset(target, animated);
}

Point ScrollView::offsetShowing(const Rect& rect) const {
  Point offset = contentOffset();
  Size b = bounds().size;
  // What shows is the part between the adjusted insets: the rest lies under bars.
  const EdgeInsets in = adjustedContentInset();
  // Example: height 844, insets 47 and 34, offset −47, so the visible band is 0…763; a rect at
  // 900…950 gives 950 − 763 − 47 = 140, which brings its bottom edge to the band's end.
  auto axis = [](double at, double extent, double lo, double hi, double inLow, double inHigh) {
    const double from = at + inLow, shown = std::max(0.0, extent - inLow - inHigh);
    // Already inside: nothing moves. Larger than the view: its start is shown.
    if (lo >= from && hi <= from + shown) return at;
    if (hi - lo > shown || lo < from) return lo - inLow;
    return hi - shown - inLow;
  };
  return clamped({axis(offset.x, b.width, rect.minX(), rect.maxX(), in.left, in.right),
                  axis(offset.y, b.height, rect.minY(), rect.maxY(), in.top, in.bottom)});
}

Point ScrollView::pagedTarget(Point offset, Point velocity) const {
  Size page = bounds().size;
  auto axis = [](double at, double size, double v) {
    if (size <= 0) return at;
    double p = at / size;
    // A flick goes on to the next page in its direction; a slow release to the nearest page.
    if (v > kPagingFlickVelocity) return std::ceil(p - 0.01) * size;
    if (v < -kPagingFlickVelocity) return std::floor(p + 0.01) * size;
    return std::round(p) * size;
  };
  return clamped({axis(offset.x, page.width, velocity.x), axis(offset.y, page.height, velocity.y)});
}

bool ScrollView::drag(Point translation, int steps, Point velocity) {
  if (!isScrollEnabled) return false;
  if (decelerating_) stopDecelerating();
  // At least one step, so f reaches 1 and the whole translation is applied.
  steps = std::max(1, steps);
  bool horizontal = canScrollHorizontally(), vertical = canScrollVertically();
  dragging_ = true;
  // Holds the view alive through the delegate calls below.
  auto self = std::static_pointer_cast<ScrollView>(shared());
  if (auto d = scrollDelegate()) d->scrollViewWillBeginDragging(*this);
  Point start = contentOffset();
  for (int i = 1; i <= steps; ++i) {
    double f = static_cast<double>(i) / steps;
    // The finger's translation is subtracted: a finger moving down pulls the offset up. An axis
    // that cannot scroll keeps its start.
    Point next{horizontal ? start.x - translation.x * f : start.x,
               vertical ? start.y - translation.y * f : start.y};
    setContentOffset(clamped(next));
  }
  // The finger's velocity, turned into the offset's direction and points per millisecond.
  Point v{horizontal ? -velocity.x / 1000 : 0, vertical ? -velocity.y / 1000 : 0};
  Point here = contentOffset();
  Point target;
  if (isPagingEnabled) {
    target = pagedTarget(here, v);
  } else {
    // Velocity kept at `rate` per millisecond travels v · rate / (1 − rate) in all.
    double travel = decelerationRate / (1 - decelerationRate);
    target = clamped({here.x + v.x * travel, here.y + v.y * travel});
  }
  if (auto d = scrollDelegate()) d->scrollViewWillEndDragging(*this, v, target);
  // Clamped again before use, so the target is in range whatever the delegate did.
  target = clamped(target);
  bool decelerate =
      std::fabs(target.x - here.x) >= kSettleDistance || std::fabs(target.y - here.y) >= kSettleDistance;
  dragging_ = false;
  if (auto d = scrollDelegate()) d->scrollViewDidEndDragging(*this, decelerate);
  if (!decelerate) return true;
  decelerating_ = true;
  decelerationStart_ = here;
  decelerationTarget_ = target;
  // Paging always uses the fast rate, whatever decelerationRate is set to.
  decelerationRateInUse_ = isPagingEnabled ? kDecelerationFast : decelerationRate;
  decelerationStartTime_ = core::clock().now();
  if (auto d = scrollDelegate()) d->scrollViewWillBeginDecelerating(*this);
  if (!decelerating_) return true;  // the delegate stopped it
  // Weak, so a pending step does not keep a discarded view alive; the destructor cancels it.
  std::weak_ptr<ScrollView> weak = self;
  stepTask_ = core::RunLoop::main().post(
      [weak] {
        if (auto s = weak.lock()) s->decelerationStep();
      },
      core::seconds(kFrameSeconds));
  return true;
}

void ScrollView::stopDecelerating() {
  decelerating_ = false;
  if (stepTask_) core::RunLoop::main().cancel(stepTask_);
  stepTask_ = 0;
}

void ScrollView::decelerationStep() {
  // This task has run, so a later stopDecelerating must not cancel its stale id.
  stepTask_ = 0;
  if (!decelerating_) return;
  auto self = shared();
  double ms = core::toSeconds(core::clock().now() - decelerationStartTime_) * 1000;
  // Measured from the release rather than from the last frame, so a late frame lands where it
  // would have been: with a rate of 0.998, after 100 ms about 82% of the distance is left.
  double left = std::pow(decelerationRateInUse_, ms);  // share of the way still to go
  Point from = decelerationStart_, to = decelerationTarget_;
  Point next{to.x - (to.x - from.x) * left, to.y - (to.y - from.y) * left};
  bool done = std::fabs(to.x - next.x) < kSettleDistance && std::fabs(to.y - next.y) < kSettleDistance;
  // Within half a point on both axes, the offset snaps exactly onto the target and deceleration
  // ends.
  if (done) next = to;
  stepping_ = true;
  setContentOffset(next);
  stepping_ = false;
  // decelerating_ can be cleared during the scroll callback, for example by a delegate calling
  // stopDecelerating; then nothing is posted again.
  if (!decelerating_) return;  // a delegate set the offset itself and so stopped it
  if (done) {
    decelerating_ = false;
    if (auto d = scrollDelegate()) d->scrollViewDidEndDecelerating(*this);
    return;
  }
  std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(self);
  stepTask_ = core::RunLoop::main().post(
      [weak] {
        if (auto s = weak.lock()) s->decelerationStep();
      },
      core::seconds(kFrameSeconds));
}

}  // namespace ui
