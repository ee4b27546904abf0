/*
 * Keeps the content view at the cell's full bounds and adds it as the bottom subview lazily, the
 * first time contentView is asked for.
 */
#include "platform/ui/list_cell.h"

namespace ui {

ListCell::ListCell() : contentView_(std::make_shared<View>()) {}

ListCell::ListCell(const Rect& frame) : View(frame), contentView_(std::make_shared<View>(Rect(Point{}, frame.size))) {}

const std::shared_ptr<View>& ListCell::contentView() {
  if (!contentView_->superview()) {
    contentView_->setFrame(Rect(Point{}, bounds().size));
    insertSubview(contentView_, 0);
  }
  return contentView_;
}

// The animated flag is ignored, and only the stored state changes.
void ListCell::setSelected(bool selected, bool) { selected_ = selected; }
void ListCell::setHighlighted(bool highlighted, bool) { highlighted_ = highlighted; }

void ListCell::boundsSizeChanged() {
  if (contentView_) contentView_->setFrame(Rect(Point{}, bounds().size));
}

}  // namespace ui
