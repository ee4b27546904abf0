#pragma once
// Walking the controller and view trees, for the console (which prints the top screen) and tests.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;
class ViewController;
class Window;

// The top-most controller above `root`: a navigation controller's visible controller, a tab bar
// controller's selected controller, a presented controller, recursively; `root` itself otherwise.
// Nothing for nothing.
std::shared_ptr<ViewController> topMostViewController(const std::shared_ptr<ViewController>& root);
// The same from the application's key window (else its first window).
std::shared_ptr<ViewController> topMostViewController();

// The chain of presented controllers from `root` (root first, the top-most presented last).
std::vector<std::shared_ptr<ViewController>> presentationChain(const std::shared_ptr<ViewController>& root);

// Depth first, in subview order; `visit` gets the depth (0 for `root`). Returning false from
// `visit` skips that view's subviews.
void walkViews(const std::shared_ptr<View>& root, const std::function<bool(View&, int depth)>& visit);
// The first view in the controller's view tree with the outlet name (loads the view).
std::shared_ptr<View> findView(const std::shared_ptr<ViewController>& controller, const std::string& outletName);
// All views of the tree with the outlet name (outlet collections).
std::vector<std::shared_ptr<View>> findViews(const std::shared_ptr<View>& root, const std::string& outletName);

// The class names from the key window's root to the top-most screen, e.g.
// "UINavigationController > SplashVC > InternetVC" (for logs and the console).
std::string describeControllerPath(const std::shared_ptr<ViewController>& root);

}  // namespace ui
