#include "online-video/skeleton_tvc.h"

#include "platform/components/skeleton.h"
#include "platform/core/dispatch.h"

namespace lumora {

void showPlaceholder(const std::shared_ptr<ui::View>& view) {
  if (!view) return;
  components::setSkeletonable(*view, true);
  components::startSkeletonAnimation(*view);
  components::showAnimatedGradientSkeleton(*view, components::kSkeletonDefaultColor,
                                           components::kSkeletonTransitionDuration);
}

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
