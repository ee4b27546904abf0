#pragma once
// Small helpers the tool nibs share: an owner of the right type and buttons wired to it.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace lumora::nibkit {

// The nib's owner as `Screen`, held weakly (the owner holds its view).
template <class Screen>
std::weak_ptr<Screen> owner(ui::ViewController* controller) {
  auto* screen = dynamic_cast<Screen*>(controller);
  if (!screen) return {};
  return std::static_pointer_cast<Screen>(screen->shared());
}

// Sends touch-up-inside to `action` on the owner while it lives.
template <class Screen>
void wire(ui::Button& button, const std::weak_ptr<Screen>& weak, const std::string& name,
          std::function<void(Screen&, ui::Control&)> action) {
  button.addTarget(weak, name, [weak, action](ui::Control& sender) {
    if (auto s = weak.lock()) action(*s, sender);
  }, ui::ControlEvent::kTouchUpInside);
}

// A small titled button.
std::shared_ptr<ui::Button> makeButton(ui::View& parent, const ui::Rect& frame, const std::string& outlet,
                                       const std::string& title);

}  // namespace lumora::nibkit
