/*
 * Styles the website cell's title label once the cell has loaded from its nib.
 */
#include "online-video/website_cvc.h"

#include "platform/ui/font.h"

namespace lumora {

void WebsiteCVC::awakeFromNib() {
  ui::CollectionViewCell::awakeFromNib();
  if (auto label = lbl_nameWebsite.lock())
    label->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 15));
}

}  // namespace lumora
