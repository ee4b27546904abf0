#include "app-shell/setting_tvc.h"

#include "platform/ui/font.h"

namespace lumora {

// Sets the title font once, when the cell is loaded from its nib.
void SettingTVC::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  if (auto label = lbl_setting.lock())
    label->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 16));
}

}  // namespace lumora
