#pragma once
// The top-most screen above a controller, which the connectivity monitor and the activation path
// present over. Main thread only.
#include <memory>

#include "platform/ui/view_controller.h"

namespace lumora {

// A navigation controller gives way to its visible controller, a tab bar controller to its
// selected one (when it has one), a presenting controller to what it presents, recursively;
// anything else is the answer. Nothing for nothing.
std::shared_ptr<ui::ViewController> topViewController(const std::shared_ptr<ui::ViewController>& start);

}  // namespace lumora
