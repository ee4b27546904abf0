/*
 * Keeps a window's root view controller and, once the window is shown, puts that controller's view
 * into the window at index 0, filling the bounds. Showing the root starts its appearance
 * transition and ends it on a later turn of the main run loop. Every window made through make() is
 * registered with the application. Setting a root first detaches that controller from any other
 * window, then tears the old root down.
 */
#include "platform/ui/window.h"

#include "platform/core/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_controller.h"

namespace ui {

std::shared_ptr<Window> Window::make() { return make(Screen::main().bounds()); }

std::shared_ptr<Window> Window::make(const Rect& frame) {
  auto window = std::make_shared<Window>(Key{}, frame);
  Application::shared().addWindow(window);
  return window;
}

// A new window is hidden until makeKeyAndVisible, as on the platform.
Window::Window(Key, const Rect& frame) : View(frame) { setHidden(true); }

EdgeInsets Window::safeAreaInsets() const { return Screen::main().safeAreaInsets(); }

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::makeKey() {
  Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared()));
}

void Window::makeKeyAndVisible() {
  makeKey();
  // An already visible window only becomes key; the root is not inserted or made to appear a
  // second time.
  if (!isHidden()) return;
  setHidden(false);
  if (root_) showRoot();
}

void Window::showRoot() {
  auto root = root_;
  auto view = root->view();
  view->setFrame(bounds());
  insertSubview(view, 0);
  root->beginAppearanceTransition(true, false);
  // The end is posted, so viewDidAppear follows viewWillAppear on a later run-loop turn; the
  // captured pointer keeps the root alive until then.
  core::RunLoop::main().post([root] { root->endAppearanceTransition(); });
}

void Window::setRootViewController(std::shared_ptr<ViewController> root) {
  if (root == root_) return;
  if (root) {
    // The new root leaves wherever it was.
    if (root->isPresented()) return;
    root->removeFromParent();
    // The other window's root is cleared only while it still holds this controller, and only by
    // resetting the pointer.
    if (auto other = root->window_.lock(); other && other.get() != this && other->root_ == root) {
      other->root_.reset();
    }
  }
  // root_ is empty while the old root's callbacks run.
  auto old = std::move(root_);
  root_.reset();
  if (old) {
    old->dropPresentationsSilently();
    auto state = old->appearanceState();
    // Only a root that appeared or is appearing gets disappear calls; one that never showed gets
    // none.
    if (state == ViewController::AppearanceState::Appeared || state == ViewController::AppearanceState::Appearing) {
      old->beginAppearanceTransition(false, false);
      old->endAppearanceTransition();
    }
    // The view is removed only while it is still a direct subview of this window.
    if (auto view = old->viewIfLoaded(); view && view->superview().get() == this) view->removeFromSuperview();
    old->setWindow({});
  }
  root_ = std::move(root);
  if (!root_) return;
  root_->setWindow(std::static_pointer_cast<Window>(shared()));
  // A hidden window leaves the appearance to makeKeyAndVisible.
  if (!isHidden()) showRoot();
}

}  // namespace ui
