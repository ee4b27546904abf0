/*
 * Registers the no-internet scene. Its builder centres a bold line and a longer message on a plain
 * root, then hands both labels to the screen only if the screen still exists; the view is built
 * and returned either way.
 */
#include "resources/scenes/internet_vc_scene.h"

#include <memory>

#include "app-shell/internet_vc.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "resources/scenes/scene_kit.h"

namespace lumora {
namespace {

// Both labels carry the outlet name lbl_connections and reach the screen together as one list,
// title first.
std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, const char* text, ui::Color color) {
  auto label = scenekit::makeLabel(frame, "lbl_connections", text, ui::TextAlignment::Center);
  label->setTextColor(color);
  return label;
}

}  // namespace

void registerInternetVCScene() {
  scenekit::registerScene<InternetVC>(InternetVC::kStoryboardIdentifier, [](const std::weak_ptr<InternetVC>& weak) {
    auto view = scenekit::makeRootView();
    const double width = view->bounds().size.width;
    const double middle = view->bounds().size.height / 2;
    // The 56-high title ends 14 above the middle and the message starts 6 above it, which leaves 8
    // points between them.
    auto title = makeLabel({24, middle - 70, width - 48, 56}, "No Internet", ui::Color::label());
    auto message = makeLabel({32, middle - 6, width - 64, 40},
                             "Please check your connection. Lumora carries on as soon as you are back online.",
                             ui::Color::secondaryLabel());
    view->addSubview(title);
    view->addSubview(message);
    if (auto self = weak.lock()) self->lbl_connections = {title, message};
    return view;
  });
}

}  // namespace lumora
