#include "resources/scenes/scene_kit.h"

#include <utility>

#include "platform/ui/screen.h"

namespace lumora::scenekit {

std::shared_ptr<ui::View> makeRootView(const ui::Color& background) {
  auto view = std::make_shared<ui::View>(ui::Screen::main().bounds());
  view->setBackgroundColor(background);
  return view;
}

std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, const std::string& outlet,
                                     std::optional<std::string> text, ui::TextAlignment alignment) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setOutletName(outlet);
  label->setText(std::move(text));
  label->setTextAlignment(alignment);
  label->setNumberOfLines(0);
  return label;
}

}  // namespace lumora::scenekit
