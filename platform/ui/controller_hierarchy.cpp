/*
 * Moves up through containers and presentations, and down through view trees.
 * topMostViewController applies nextUp until it gives nothing. describeControllerPath walks a
 * similar chain, records each class name, and uses a navigation controller's top controller
 * instead. findViews is built on the recursive walkViews, while findView hands the search to the
 * view's own outlet lookup.
 */
#include "platform/ui/controller_hierarchy.h"

#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace ui {

namespace {

// One step up the visible stack: a navigation controller's visible screen, a tab bar controller's
// selected tab, or what a controller presents; nothing at the top.
std::shared_ptr<ViewController> nextUp(const std::shared_ptr<ViewController>& current) {
  // A navigation controller's answer is final: when it has no visible controller, the walk ends at
  // it and its presented controller is not asked.
  if (auto nav = std::dynamic_pointer_cast<NavigationController>(current)) return nav->visibleViewController();
  if (auto tab = std::dynamic_pointer_cast<TabBarController>(current)) {
    // A tab bar controller with no selection falls through to what it presents.
    if (auto selected = tab->selectedViewController()) return selected;
  }
  return current->presentedViewController();
}

}  // namespace

std::shared_ptr<ViewController> topMostViewController(const std::shared_ptr<ViewController>& root) {
  auto current = root;
  while (current) {
    auto next = nextUp(current);
    // Example: A presents B and B has nothing above it, so the loop returns B.
    if (!next) return current;
    current = next;
  }
  return nullptr;
}

std::shared_ptr<ViewController> topMostViewController() {
  auto& app = Application::shared();
  auto window = app.keyWindow();
  if (!window) {
    auto windows = app.windows();
    // With no key window the first window is used; with no windows at all the result is null.
    if (!windows.empty()) window = windows.front();
  }
  return window ? topMostViewController(window->rootViewController()) : nullptr;
}

std::vector<std::shared_ptr<ViewController>> presentationChain(const std::shared_ptr<ViewController>& root) {
  std::vector<std::shared_ptr<ViewController>> chain;
  if (!root) return chain;
  // Starts at root's presentationContext(), not at root itself, and follows
  // presentedViewController links until one is null.
  for (auto c = root->presentationContext(); c; c = c->presentedViewController()) chain.push_back(c);
  return chain;
}

void walkViews(const std::shared_ptr<View>& root, const std::function<bool(View&, int depth)>& visit) {
  if (!root) return;
  struct Walker {
    const std::function<bool(View&, int)>& visit;
    void operator()(View& view, int depth) const {
      // A false return prunes only this view's subtree; its siblings are still visited.
      if (!visit(view, depth)) return;
      auto subviews = view.subviews();  // a visitor may change the tree
      for (const auto& sub : subviews) (*this)(*sub, depth + 1);
    }
  };
  Walker{visit}(*root, 0);
}

std::shared_ptr<View> findView(const std::shared_ptr<ViewController>& controller, const std::string& outletName) {
  if (!controller) return nullptr;
  auto view = controller->view();
  return view ? view->viewWithOutletName(outletName) : nullptr;
}

std::vector<std::shared_ptr<View>> findViews(const std::shared_ptr<View>& root, const std::string& outletName) {
  std::vector<std::shared_ptr<View>> out;
  walkViews(root, [&](View& view, int) {
    // The results own their views, so they stay usable even if the views leave the tree.
    if (view.outletName() == outletName) out.push_back(view.shared());
    return true;
  });
  return out;
}

std::string describeControllerPath(const std::shared_ptr<ViewController>& root) {
  std::string path;
  auto current = root;
  while (current) {
    if (!path.empty()) path += " > ";
    path += current->className();
    // Name each container's shown screen, then what is presented over the leaf.
    std::shared_ptr<ViewController> next;
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(current)) {
      // Uses topViewController, where nextUp uses visibleViewController.
      next = nav->topViewController();
    } else if (auto tab = std::dynamic_pointer_cast<TabBarController>(current)) {
      next = tab->selectedViewController();
    }
    // Example: a navigation controller whose top is SplashVC, with nothing presented, gives
    // "UINavigationController > SplashVC".
    if (!next) next = current->presentedViewController();
    current = next;
  }
  return path;
}

}  // namespace ui
