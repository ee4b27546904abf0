#include "app-shell/root_switch.h"

#include "platform/ui/application.h"
#include "platform/ui/layer.h"
#include "platform/ui/window.h"

namespace lumora {

// Replaces the first window's root with a newly made storyboard scene under a fade. Returns the
// new root, or null when any piece is missing.
std::shared_ptr<ui::ViewController> switchFirstWindowRoot(const std::shared_ptr<ui::Storyboard>& storyboard,
                                                          const std::string& identifier) {
  auto windows = ui::Application::shared().windows();
  if (windows.empty() || !storyboard) return nullptr;
  auto window = windows.front();
  auto root = storyboard->instantiateViewController(identifier);
  if (!root) return nullptr;
  // The fade is added to the window's layer before the root changes, so the swap itself is what
  // fades.
  ui::Transition fade;
  fade.type = ui::Transition::Type::Fade;
  fade.duration = kRootFadeDuration;
  window->layer()->add(fade, ui::kCATransition);
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  return root;
}

}  // namespace lumora
