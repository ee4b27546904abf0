#include "resources/scenes/scene_kit.h"

#include <algorithm>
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

ui::Color accent() { return ui::Color::named("AccentColor").value_or(ui::Color::systemBlue()); }

void styleFilled(ui::Button& button, const ui::Color& fill) {
  button.setBackgroundColor(fill);
  button.setTitleColor(ui::Color::white(), ui::ControlStates::kNormal);
  button.setTitleColor(ui::Color::white().withAlphaComponent(0.6), ui::ControlStates::kDisabled);
  button.layer()->setCornerRadius(std::min(14.0, button.bounds().size.height / 2));
}

void styleText(ui::Button& button, const ui::Color& colour) {
  button.setTitleColor(colour, ui::ControlStates::kNormal);
  button.setTitleColor(colour.withAlphaComponent(0.5), ui::ControlStates::kDisabled);
}

void styleOverPicture(ui::Button& button) {
  button.setBackgroundColor(ui::Color::black().withAlphaComponent(0.45));
  button.setTitleColor(ui::Color::white(), ui::ControlStates::kNormal);
  button.setTintColor(ui::Color::white());
  button.layer()->setCornerRadius(std::min(button.bounds().size.width, button.bounds().size.height) / 2);
}

}  // namespace lumora::scenekit
