#pragma once
// UINavigationController: a stack of screens with a navigation bar. Push and pop move the
// appearance calls from the old top to the new one (the transition ends after
// kTransitionDuration when animated, else on the next main-queue turn). Main thread only.
#include <memory>
#include <vector>

#include "platform/ui/navigation_bar.h"
#include "platform/ui/view_controller.h"

namespace ui {

class NavigationController : public ViewController {
 public:
  NavigationController();
  explicit NavigationController(const std::shared_ptr<ViewController>& rootViewController);
  std::string className() const override { return "UINavigationController"; }

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return children(); }
  void setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers, bool animated);
  std::shared_ptr<ViewController> topViewController() const;
  // The top screen, or what the navigation controller presents.
  std::shared_ptr<ViewController> visibleViewController() const;

  // Pushing a controller that is already in a stack, has another parent or is presented does
  // nothing.
  virtual void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
  // The popped screen, or nothing when only the root is left.
  virtual std::shared_ptr<ViewController> popViewController(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& controller,
                                                                   bool animated);

  const std::shared_ptr<NavigationBar>& navigationBar() const { return bar_; }
  bool isNavigationBarHidden() const { return bar_->isHidden(); }
  void setNavigationBarHidden(bool hidden, bool animated);

  // The user taps the back button (tests, console): pops the top screen.
  bool tapBackButton() { return popViewController(true) != nullptr; }

  void loadView() override;
  // Installs the top screen's view before the appearance calls reach it.
  void viewWillAppear(bool animated) override;

 protected:
  std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

 private:
  // Moves the screen shown from `from` to `to` (either may be null), with the appearance calls
  // when the navigation controller is on screen.
  void transition(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                  bool animated, std::vector<std::shared_ptr<ViewController>> removed);
  void installView(const std::shared_ptr<ViewController>& controller);

  std::shared_ptr<NavigationBar> bar_;
};

}  // namespace ui
