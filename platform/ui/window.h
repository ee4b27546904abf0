#pragma once
// UIWindow: the root of a view tree with a root view controller. A new window is hidden and
// belongs to the application's window list (in creation order) for as long as it lives.
// Setting the root replaces the whole hierarchy: controllers presented over the old root are
// dropped without any call. Main thread only.
#include <memory>

#include "platform/ui/geometry.h"
#include "platform/ui/view.h"

namespace ui {

class ViewController;

// UIWindow.Level: windows of a higher level show above those of a lower one.
using WindowLevel = double;
inline constexpr WindowLevel kWindowLevelNormal = 0;
inline constexpr WindowLevel kWindowLevelStatusBar = 1000;

class Window : public View {
  struct Key {};

 public:
  // A window the size of the main screen.
  static std::shared_ptr<Window> make();
  static std::shared_ptr<Window> make(const Rect& frame);
  Window(Key, const Rect& frame);

  std::string className() const override { return "UIWindow"; }
  bool isWindow() const override { return true; }

  std::shared_ptr<ViewController> rootViewController() const { return root_; }
  // The old root leaves (viewWillDisappear / viewDidDisappear when it was showing), everything
  // presented over it is dropped silently, and on a visible window the new root appears.
  void setRootViewController(std::shared_ptr<ViewController> root);

  // Shows the window, makes it the key window and lets its root appear.
  void makeKeyAndVisible();
  void makeKey();
  bool isKeyWindow() const;
  // Whether makeKeyAndVisible has shown it.
  bool isVisible() const { return !isHidden(); }

  WindowLevel windowLevel() const { return level_; }
  void setWindowLevel(WindowLevel level) { level_ = level; }

  // The main screen's safe area (a notch gives a top inset over 20 points).
  EdgeInsets safeAreaInsets() const;

 private:
  void showRoot();

  std::shared_ptr<ViewController> root_;
  WindowLevel level_ = kWindowLevelNormal;
};

}  // namespace ui
