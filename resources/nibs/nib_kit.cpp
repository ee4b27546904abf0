/*
 * Builds a button with a white normal-state title and a corner radius of half its height (22 for a
 * 44-point button). It adds the button to the parent and returns it for the caller to adjust.
 */
#include "resources/nibs/nib_kit.h"

namespace lumora::nibkit {

std::shared_ptr<ui::Button> makeButton(ui::View& parent, const ui::Rect& frame, const std::string& outlet,
                                       const std::string& title) {
  auto button = std::make_shared<ui::Button>(frame);
  button->setOutletName(outlet);
  button->setTitle(title, ui::ControlStates::kNormal);
  button->setTitleColor(ui::Color::white(), ui::ControlStates::kNormal);
  button->layer()->setCornerRadius(frame.size.height / 2);
  parent.addSubview(button);
  return button;
}

}  // namespace lumora::nibkit
