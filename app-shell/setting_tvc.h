#pragma once
// One row of the settings list: icon, title and a divider line under it. Built from the nib
// "SettingTVC" and reused under the same identifier. Main thread only.
#include <memory>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"

namespace lumora {

class SettingTVC : public ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "SettingTVC";
  static constexpr const char* kReuseIdentifier = "SettingTVC";

  using ui::TableViewCell::TableViewCell;
  std::string className() const override { return "SettingTVC"; }

  // Outlets.
  std::weak_ptr<ui::ImageView> img_setting;
  std::weak_ptr<ui::Label> lbl_setting;
  std::weak_ptr<ui::View> view_divider;

  void awakeFromNib() override;
};

}  // namespace lumora
