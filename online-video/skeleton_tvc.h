#pragma once
// The placeholder row of the trending list (nib and reuse identifier "SkeletonTVC"): animated
// gradient placeholders over its labels, then (a main-queue turn later) over its pictures.
#include <memory>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"

namespace lumora {

class SkeletonTVC : public ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "SkeletonTVC";
  static constexpr const char* kReuseIdentifier = "SkeletonTVC";
  using ui::TableViewCell::TableViewCell;
  std::string className() const override { return "SkeletonTVC"; }

  std::weak_ptr<ui::ImageView> img_thumb;
  std::weak_ptr<ui::ImageView> img_profile;
  std::weak_ptr<ui::Label> lbl_channelName;
  std::weak_ptr<ui::Label> lbl_views;

  void awakeFromNib() override;
  virtual void startPlaceholderAnimation();
};

}  // namespace lumora
