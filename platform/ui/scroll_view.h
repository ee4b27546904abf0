#pragma once
// UIScrollView: the content offset is the bounds origin (one store), so subviews convert and hit
// test as on the platform. Scrolling from code tells the delegate. Main thread only.
#include <memory>

#include "platform/ui/view.h"

namespace ui {

class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewDidEndDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

class ScrollView : public View {
 public:
  using View::View;
  std::string className() const override { return "UIScrollView"; }

  Point contentOffset() const { return bounds().origin; }
  virtual void setContentOffset(Point offset, bool animated = false);
  Size contentSize() const { return contentSize_; }
  void setContentSize(Size s) { contentSize_ = s; }
  EdgeInsets contentInset;
  bool isScrollEnabled = true;
  bool isPagingEnabled = false;
  bool bounces = true;
  bool showsVerticalScrollIndicator = true;
  bool showsHorizontalScrollIndicator = true;

  std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return scrollDelegate_.lock(); }
  void setScrollDelegate(std::weak_ptr<ScrollViewDelegate> d) { scrollDelegate_ = std::move(d); }

 private:
  Size contentSize_;
  std::weak_ptr<ScrollViewDelegate> scrollDelegate_;
};

}  // namespace ui

// Kept here too for files that took the stack view from this header.
#include "platform/ui/stack_view.h"
