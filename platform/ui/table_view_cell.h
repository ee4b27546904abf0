#pragma once
// UITableViewCell: a list cell with a selection style, an accessory and the built-in label and
// image view.
#include <memory>
#include <string>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/list_cell.h"
#include "platform/ui/view.h"

namespace ui {

class TableViewCell : public ListCell {
 public:
  enum class SelectionStyle { None, Blue, Gray, Default };
  enum class AccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark, DetailButton };

  using ListCell::ListCell;
  std::string className() const override { return "UITableViewCell"; }

  SelectionStyle selectionStyle = SelectionStyle::Default;
  AccessoryType accessoryType = AccessoryType::None;
  // The built-in label and image view, made on first use inside the content view.
  std::shared_ptr<Label> textLabel();
  std::shared_ptr<ImageView> imageView();

 private:
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<ImageView> imageView_;
};

}  // namespace ui

// Kept here too for files that took the collection cell from this header.
#include "platform/ui/collection_view_cell.h"
