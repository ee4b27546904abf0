#pragma once
// The start-up screens' root switch: the first window gets a new root under a 0.5 s fade and is
// made key and visible. Main thread only.
#include <memory>
#include <string>

#include "platform/ui/storyboard.h"
#include "platform/ui/view_controller.h"

namespace lumora {

inline constexpr double kRootFadeDuration = 0.5;

// Makes the scene `identifier` of `storyboard` the first window's root. Nothing happens (and
// nothing is returned) without a window, a storyboard or such a scene.
std::shared_ptr<ui::ViewController> switchFirstWindowRoot(const std::shared_ptr<ui::Storyboard>& storyboard,
                                                          const std::string& identifier);

}  // namespace lumora
