#include "resources/scenes/open_ad_vc_scene.h"

#include <memory>

#include "app-shell/ads/open_ad_vc.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "resources/scenes/scene_kit.h"

namespace lumora {

void registerOpenAdVCScene() {
  scenekit::registerScene<OpenAdVC>(OpenAdVC::kStoryboardIdentifier, [](const std::weak_ptr<OpenAdVC>& weak) {
    auto view = scenekit::makeRootView();
    const double width = view->bounds().size.width;
    const double middle = view->bounds().size.height / 2;
    auto label = std::make_shared<ui::Label>(ui::Rect{24, middle - 40, width - 48, 24});
    label->setOutletName("lbl_loading");
    label->setText("Loading Ad...");
    label->setTextAlignment(ui::TextAlignment::Center);
    auto track = std::make_shared<ui::View>(ui::Rect{(width - 200) / 2, middle, 200, 6});
    track->setOutletName("view_track");
    track->setBackgroundColor(ui::Color::systemGray6());
    track->setClipsToBounds(true);
    // Centred in its track: the loading animation's start (half the difference of the two widths
    // to the left) then puts the bar at the track's left edge.
    auto progress = std::make_shared<ui::View>(ui::Rect{(200 - 60) / 2.0, 0, 60, 6});
    progress->setOutletName("view_progress");
    progress->setBackgroundColor(ui::Color::systemBlue());
    track->addSubview(progress);
    view->addSubview(label);
    view->addSubview(track);
    if (auto self = weak.lock()) {
      self->lbl_loading = label;
      self->view_track = track;
      self->view_progress = progress;
    }
    return view;
  });
}

}  // namespace lumora
