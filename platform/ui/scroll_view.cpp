#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"

namespace ui {

namespace {

// Closer than this to its target, a decelerating offset is done (half a point).
constexpr double kSettleDistance = 0.5;
// Slower than this (points per millisecond), a paged release goes to the nearest page.
constexpr double kPagingFlickVelocity = 0.1;

}  // namespace

ScrollView::~ScrollView() {
  if (stepTask_) core::RunLoop::main().cancel(stepTask_);
}

void ScrollView::setContentOffset(Point offset, bool) {
  if (!stepping_ && decelerating_) stopDecelerating();
  Rect b = bounds();
  if (b.origin == offset) return;
  setBounds(Rect(offset, b.size));
  if (auto d = scrollDelegate()) d->scrollViewDidScroll(*this);
}

Point ScrollView::minContentOffset() const { return {-contentInset.left, -contentInset.top}; }

Point ScrollView::maxContentOffset() const {
  Point lo = minContentOffset();
  Size b = bounds().size;
  return {std::max(lo.x, contentSize_.width + contentInset.right - b.width),
          std::max(lo.y, contentSize_.height + contentInset.bottom - b.height)};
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
  auto axis = [](double at, double extent, double lo, double hi) {
    // Already inside: nothing moves. Larger than the view: its start is shown.
    if (lo >= at && hi <= at + extent) return at;
    if (hi - lo > extent || lo < at) return lo;
    return hi - extent;
  };
  return clamped({axis(offset.x, b.width, rect.minX(), rect.maxX()),
                  axis(offset.y, b.height, rect.minY(), rect.maxY())});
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
  steps = std::max(1, steps);
  bool horizontal = canScrollHorizontally(), vertical = canScrollVertically();
  dragging_ = true;
  auto self = std::static_pointer_cast<ScrollView>(shared());
  if (auto d = scrollDelegate()) d->scrollViewWillBeginDragging(*this);
  Point start = contentOffset();
  for (int i = 1; i <= steps; ++i) {
    double f = static_cast<double>(i) / steps;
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
  target = clamped(target);
  bool decelerate =
      std::fabs(target.x - here.x) >= kSettleDistance || std::fabs(target.y - here.y) >= kSettleDistance;
  dragging_ = false;
  if (auto d = scrollDelegate()) d->scrollViewDidEndDragging(*this, decelerate);
  if (!decelerate) return true;
  decelerating_ = true;
  decelerationStart_ = here;
  decelerationTarget_ = target;
  decelerationRateInUse_ = isPagingEnabled ? kDecelerationFast : decelerationRate;
  decelerationStartTime_ = core::clock().now();
  if (auto d = scrollDelegate()) d->scrollViewWillBeginDecelerating(*this);
  if (!decelerating_) return true;  // the delegate stopped it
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
  stepTask_ = 0;
  if (!decelerating_) return;
  auto self = shared();
  double ms = core::toSeconds(core::clock().now() - decelerationStartTime_) * 1000;
  double left = std::pow(decelerationRateInUse_, ms);  // share of the way still to go
  Point from = decelerationStart_, to = decelerationTarget_;
  Point next{to.x - (to.x - from.x) * left, to.y - (to.y - from.y) * left};
  bool done = std::fabs(to.x - next.x) < kSettleDistance && std::fabs(to.y - next.y) < kSettleDistance;
  if (done) next = to;
  stepping_ = true;
  setContentOffset(next);
  stepping_ = false;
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
