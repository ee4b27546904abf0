#pragma once
// UIScrollView: the content offset is the bounds origin (one store), so subviews convert and hit
// test as on the platform. Offsets set from code apply at once and tell the delegate. A user drag
// moves the content with the finger inside the scrollable range (no rubber band), then the
// release decelerates on the clock, one step a frame (1/60 s), each step telling
// scrollViewDidScroll, until scrollViewDidEndDecelerating. Paging settles on a multiple of the
// view's size. A new drag or an offset set from code stops a deceleration without its end call.
// Main thread only.
#include <memory>

#include "platform/core/run_loop.h"
#include "platform/ui/view.h"

namespace ui {

class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  // `velocity` is in points per millisecond, positive where the offset grows; the target may be
  // changed to land the deceleration elsewhere.
  virtual void scrollViewWillEndDragging(ScrollView&, Point velocity, Point& targetContentOffset) {
    (void)velocity;
    (void)targetContentOffset;
  }
  virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) { (void)willDecelerate; }
  virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

class ScrollView : public View {
 public:
  // Share of the velocity kept per millisecond after a release (the platform's two rates).
  static constexpr double kDecelerationNormal = 0.998;
  static constexpr double kDecelerationFast = 0.99;
  static constexpr double kFrameSeconds = 1.0 / 60;

  // Scroll views clip their content, as on the platform.
  ScrollView() { setClipsToBounds(true); }
  explicit ScrollView(const Rect& frame) : View(frame) { setClipsToBounds(true); }
  ~ScrollView() override;
  std::string className() const override { return "UIScrollView"; }

  Point contentOffset() const { return bounds().origin; }
  virtual void setContentOffset(Point offset, bool animated = false);
  Size contentSize() const { return contentSize_; }
  void setContentSize(Size s) { contentSize_ = s; }
  EdgeInsets contentInset;
  // How the safe area (bars, notch, home indicator) over the view adds to contentInset.
  enum class ContentInsetAdjustmentBehavior {
    // Along the axes the content scrolls; vertically always for a controller's root view in a
    // navigation controller.
    Automatic,
    ScrollableAxes,  // along the axes the content scrolls
    Never,
    Always,
  };
  ContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior = ContentInsetAdjustmentBehavior::Automatic;
  // contentInset plus the part of the safe area the view overlaps (none outside a window), so the
  // content's ends can be scrolled out from under the bars. Read live.
  EdgeInsets adjustedContentInset() const;
  // Content resting at its start stays at the start when the adjusted inset changes (a list under
  // a navigation bar begins below it), as on the phone.
  void safeAreaMayHaveChanged() override;
  bool isScrollEnabled = true;
  bool isPagingEnabled = false;
  bool bounces = true;  // recorded; drags stop at the ends
  bool showsVerticalScrollIndicator = true;
  bool showsHorizontalScrollIndicator = true;
  double decelerationRate = kDecelerationNormal;

  // The offsets a user can reach: from minus the top/left adjusted inset to the content's far end
  // plus the bottom/right one.
  Point minContentOffset() const;
  Point maxContentOffset() const;
  // Whether a user drag along the axis can move the content.
  bool canScrollHorizontally() const;
  bool canScrollVertically() const;

  // Scrolls the least so that `rect` (content coordinates) is visible, within the scrollable range.
  void scrollRectToVisible(const Rect& rect, bool animated = false);
  // The offset scrollRectToVisible would go to.
  Point offsetShowing(const Rect& rect) const;

  // A user drag: the finger moves by `translation` in `steps` moves (the content follows it:
  // moving up shows what is further down) and lifts with `velocity` (points per second, finger
  // direction). Calls willBeginDragging, didScroll per move, willEndDragging, didEndDragging and,
  // when the content still moves, willBeginDecelerating; the rest runs on the clock. Returns
  // whether the scroll view took the drag (scrolling enabled).
  bool drag(Point translation, int steps = 10, Point velocity = {});
  bool isTracking() const { return dragging_; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }

  std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return scrollDelegate_.lock(); }
  void setScrollDelegate(std::weak_ptr<ScrollViewDelegate> d) { scrollDelegate_ = std::move(d); }

 private:
  Point clamped(Point offset) const;
  Point pagedTarget(Point offset, Point velocity) const;
  void stopDecelerating();
  void decelerationStep();

  Size contentSize_;
  EdgeInsets appliedInset_;  // the adjusted inset the offset was last brought along with
  std::weak_ptr<ScrollViewDelegate> scrollDelegate_;
  bool dragging_ = false;
  bool decelerating_ = false;
  bool stepping_ = false;  // the deceleration itself is setting the offset
  Point decelerationStart_;
  Point decelerationTarget_;
  double decelerationRateInUse_ = kDecelerationNormal;
  core::Duration decelerationStartTime_{};
  core::TaskId stepTask_ = 0;
};

}  // namespace ui

// Kept here too for files that took the stack view from this header.
#include "platform/ui/stack_view.h"
