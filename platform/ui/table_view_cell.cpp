/*
 * Builds the cell's text label and image view on first access, adding each once to the content
 * view and handing back the same one afterward.
 */
#include "platform/ui/table_view_cell.h"

namespace ui {

std::shared_ptr<Label> TableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = std::make_shared<Label>();
    contentView()->addSubview(textLabel_);
  }
  return textLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ImageView>();
    contentView()->addSubview(imageView_);
  }
  return imageView_;
}

}  // namespace ui
