#pragma once
// The home screen's short-video strip cell (nib and reuse identifier "ShortsCVC"): a thumbnail.
#include <memory>

#include "platform/ui/collection_view_cell.h"
#include "platform/ui/image_view.h"

namespace lumora {

class ShortsCVC : public ui::CollectionViewCell {
 public:
  static constexpr const char* kNibName = "ShortsCVC";
  static constexpr const char* kReuseIdentifier = "ShortsCVC";
  using ui::CollectionViewCell::CollectionViewCell;
  std::string className() const override { return "ShortsCVC"; }

  std::weak_ptr<ui::ImageView> img_thumb;
};

}  // namespace lumora
