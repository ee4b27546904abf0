/*
 * Keeps a stack view's ordered list of arranged views next to its subviews and lays the visible
 * ones end to end along the axis, with spacing between them. Every change to the list or to an
 * arranged view's visibility marks layout as needed, and removing a view as a subview also drops
 * it from the list.
 */
#include "platform/ui/stack_view.h"

#include <algorithm>

#include "platform/ui/layout_engine.h"

namespace ui {

void StackView::addArrangedSubview(const std::shared_ptr<View>& view) { insertArrangedSubview(view, arranged_.size()); }

void StackView::insertArrangedSubview(const std::shared_ptr<View>& view, size_t index) {
  if (!view) return;
  // Erasing first turns a re-insert into a move; the index is then clamped to the shortened list,
  // so an index past the end appends.
  std::erase(arranged_, view);
  index = std::min(index, arranged_.size());
  arranged_.insert(arranged_.begin() + static_cast<std::ptrdiff_t>(index), view);
  if (view->superview().get() != this) addSubview(view);
  setNeedsLayout();
}

void StackView::removeArrangedSubview(const std::shared_ptr<View>& view) {
  std::erase(arranged_, view);
  setNeedsLayout();
}

void StackView::willRemoveSubview(View& subview) {
  std::erase_if(arranged_, [&](const std::shared_ptr<View>& v) { return v.get() == &subview; });
  setNeedsLayout();
}

void StackView::subviewVisibilityChanged(View& subview) {
  // Only arranged views count, and for them a layout pass is also requested from the layout engine
  // straight away.
  if (std::any_of(arranged_.begin(), arranged_.end(), [&](const auto& v) { return v.get() == &subview; })) {
    setNeedsLayout();
    layout::layoutRequested(*this);
  }
}

void StackView::layoutSubviews() {
  std::vector<std::shared_ptr<View>> shown;
  for (auto& v : arranged_)
    if (!v->isHidden()) shown.push_back(v);
  if (shown.empty()) return;
  bool horizontal = axis == Axis::Horizontal;
  CGFloat length = horizontal ? bounds().width() : bounds().height();
  CGFloat cross = horizontal ? bounds().height() : bounds().width();
  // FillEqually share: a length of 300, spacing 10 and three shown views give each (300 - 20) / 3
  // = 93.33.
  CGFloat equal = (length - spacing * static_cast<CGFloat>(shown.size() - 1)) / static_cast<CGFloat>(shown.size());
  CGFloat pos = 0;
  for (auto& v : shown) {
    Rect f = v->frame();
    CGFloat own = horizontal ? f.width() : f.height();
    // Any other distribution keeps each view's current length along the axis; across the axis
    // every view fills the bounds.
    CGFloat l = distribution == Distribution::FillEqually ? equal : own;
    v->setFrame(horizontal ? Rect(pos, 0, l, cross) : Rect(0, pos, cross, l));
    pos += l + spacing;
  }
}

}  // namespace ui
