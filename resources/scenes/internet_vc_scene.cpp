#include "resources/scenes/internet_vc_scene.h"

#include <memory>

#include "app-shell/internet_vc.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/view.h"

namespace lumora {
namespace {

std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, const char* text, ui::Color color) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setOutletName("lbl_connections");
  label->setText(text);
  label->setTextColor(color);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setNumberOfLines(0);
  return label;
}

}  // namespace

void registerInternetVCScene() {
  ui::Storyboard::registerScene("Main", InternetVC::kStoryboardIdentifier, [](ui::Storyboard&) {
    auto screen = std::make_shared<InternetVC>();
    std::weak_ptr<InternetVC> weak = screen;
    screen->setViewBuilder([weak](ui::ViewController&) {
      const ui::Rect bounds = ui::Screen::main().bounds();
      const double width = bounds.size.width;
      const double middle = bounds.size.height / 2;
      auto view = std::make_shared<ui::View>(bounds);
      view->setBackgroundColor(ui::Color::systemBackground());
      auto title = makeLabel({24, middle - 70, width - 48, 56}, "No Internet", ui::Color::label());
      auto message = makeLabel({32, middle - 6, width - 64, 40},
                               "Please check your connection. Lumora carries on as soon as you are back online.",
                               ui::Color::secondaryLabel());
      view->addSubview(title);
      view->addSubview(message);
      if (auto self = weak.lock()) self->lbl_connections = {title, message};
      return view;
    });
    return screen;
  });
}

}  // namespace lumora
