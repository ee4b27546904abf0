/*
 * Collection view cell type: a ListCell whose class name reports UICollectionViewCell.
 */
#pragma once
// UICollectionViewCell.
#include "platform/ui/list_cell.h"

namespace ui {

class CollectionViewCell : public ListCell {
 public:
  using ListCell::ListCell;
  std::string className() const override { return "UICollectionViewCell"; }
};

}  // namespace ui
