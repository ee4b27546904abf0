#pragma once
// The home screen's website-grid cell (nib and reuse identifier "WebsiteCVC"): the site's logo and
// title. Main thread only.
#include <memory>

#include "platform/ui/collection_view_cell.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace lumora {

class WebsiteCVC : public ui::CollectionViewCell {
 public:
  static constexpr const char* kNibName = "WebsiteCVC";
  static constexpr const char* kReuseIdentifier = "WebsiteCVC";
  using ui::CollectionViewCell::CollectionViewCell;
  std::string className() const override { return "WebsiteCVC"; }

  std::weak_ptr<ui::ImageView> img_websiteLogo;
  std::weak_ptr<ui::Label> lbl_nameWebsite;

  void awakeFromNib() override;
};

}  // namespace lumora
