/*
 * Starts placeholder animations as the row loads from its nib: the labels at once, the pictures a
 * main-queue turn later if the cell still exists.
 */
#include "online-video/skeleton_tvc.h"

#include "online-video/row_pictures.h"
#include "platform/core/dispatch.h"

namespace lumora {

void SkeletonTVC::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  startPlaceholderAnimation();
}

void SkeletonTVC::startPlaceholderAnimation() {
  showPlaceholder(lbl_channelName.lock());
  showPlaceholder(lbl_views.lock());
  std::weak_ptr<SkeletonTVC> weak = std::static_pointer_cast<SkeletonTVC>(shared_from_this());
  core::onMain(weak, [](SkeletonTVC& self) {
    showPlaceholder(self.img_thumb.lock());
    showPlaceholder(self.img_profile.lock());
  });
}

}  // namespace lumora
