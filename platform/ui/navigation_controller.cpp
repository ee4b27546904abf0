/*
 * Manages a stack of child view controllers whose last entry is the top screen, shown in a
 * container under a fixed-height bar. Push, pop and setViewControllers first update the children
 * through adoptChild and releaseChild, then call transition. transition installs the new top's
 * view and, when on screen, starts the slides and the begin appearance calls. It then posts one
 * main-queue task that drops the animations, ends the appearance calls and detaches the old view.
 * Off screen, the old view is detached at once with no appearance calls. Only the top screen
 * receives forwarded appearance calls.
 */
#include "platform/ui/navigation_controller.h"

#include <algorithm>

#include "platform/core/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/layer.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"

namespace ui {
namespace {

// Bar height in points, with the bar placed just below the screen's top safe-area inset.
constexpr double kNavigationBarHeight = 44;

}  // namespace

NavigationController::NavigationController() : bar_(std::make_shared<NavigationBar>()) {}

NavigationController::NavigationController(const std::shared_ptr<ViewController>& rootViewController)
    : NavigationController() {
  // A presented root is ignored, which leaves the stack empty.
  if (rootViewController && !rootViewController->isPresented()) adoptChild(rootViewController);
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  return children().empty() ? nullptr : children().back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  if (auto presented = presentedViewController()) return presented;
  return topViewController();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::childrenForAppearance() const {
  if (auto top = topViewController()) return {top};
  return {};
}

void NavigationController::loadView() {
  auto& screen = Screen::main();
  auto view = std::make_shared<View>(screen.bounds());
  setView(view);
  bar_->setFrame(Rect(0, screen.safeAreaInsets().top, screen.bounds().width(), kNavigationBarHeight));
  view->addSubview(bar_);
  // The top screen's view is installed when it appears.
}

void NavigationController::installView(const std::shared_ptr<ViewController>& controller) {
  auto container = viewIfLoaded();
  if (!container) return;
  auto view = controller->view();
  // A view that is already in the container keeps its frame and position.
  if (view->superview() == container) return;
  view->setFrame(container->bounds());
  if (bar_->superview() == container) {
    container->insertSubview(view, bar_, false);
  } else {
    container->addSubview(view);
  }
}

void NavigationController::viewWillAppear(bool animated) {
  if (auto top = topViewController()) installView(top);
  ViewController::viewWillAppear(animated);
}

void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, bool animated,
                                      std::vector<std::shared_ptr<ViewController>> removed) {
  if (from == to) return;
  if (to && isViewLoaded()) installView(to);
  // The weak capture means a destroyed navigation controller leaves the old view alone. Removal is
  // also skipped when `from` is the top again, for example after a push quickly followed by a pop
  // back.
  auto removeOldView = [weak = std::weak_ptr<ViewController>(shared()), from] {
    auto self = std::static_pointer_cast<NavigationController>(weak.lock());
    if (!self || !from || from == self->topViewController()) return;
    if (auto view = from->viewIfLoaded(); view && view->superview() == self->viewIfLoaded()) view->removeFromSuperview();
  };
  if (!isShowing()) {
    // Off screen: the stack changes without appearance calls.
    removeOldView();
    return;
  }
  // The screens slide: a push brings the new one in from the right over the old one, which moves a
  // third of the way left; a pop runs it backwards with the leaving screen drawn on top. Only the
  // drawing order changes (its layer's zPosition): in the view tree the screen that comes stays on
  // top, so touches mid-way land on it, as the phone's hit test follows the tree.
  std::vector<std::pair<std::weak_ptr<View>, std::string>> slides;
  auto fromView = from ? from->viewIfLoaded() : nullptr;
  auto toView = to ? to->viewIfLoaded() : nullptr;
  // Slides only when both views are loaded and already in the container. Otherwise the switch is
  // instant, but the appearance calls still run.
  if (animated && fromView && toView && fromView->superview() == viewIfLoaded() &&
      toView->superview() == viewIfLoaded()) {
    // A pop passes the leaving controller in `removed`, and that sets the direction.
    const bool back = std::find(removed.begin(), removed.end(), from) != removed.end();
    const double w = viewIfLoaded()->bounds().width();
    if (back) fromView->layer()->zPosition = 1;
    // Example with w = 390: a push moves the old screen to -130 and brings the new one in from
    // 390, while a pop moves the leaving screen to 390 and brings the revealed one in from -130.
    slides.emplace_back(
        fromView, animation::slideScreen(*fromView, {back ? w : -w / 3, 0}, false, kTransitionDuration));
    slides.emplace_back(toView,
                        animation::slideScreen(*toView, {back ? -w / 3 : w, 0}, true, kTransitionDuration));
  }
  if (from) from->beginAppearanceTransition(false, animated);
  if (to) to->beginAppearanceTransition(true, animated);
  // Cleanup waits kTransitionDuration when animated, else runs on the next main-queue turn. The
  // keys from slideScreen remove just these animations, and zPosition returns to 0.
  core::RunLoop::main().post(
      [from, to, removed = std::move(removed), removeOldView, slides = std::move(slides)] {
        for (const auto& [view, key] : slides)
          if (auto v = view.lock()) {
            v->layer()->removeAnimation(key);
            v->layer()->zPosition = 0;
          }
        if (from) from->endAppearanceTransition();
        if (to) to->endAppearanceTransition();
        removeOldView();
      },
      animated ? core::seconds(kTransitionDuration) : core::Duration::zero());
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
  // Rejects null, the controller itself, and controllers that already have a parent, are presented
  // or are in a window.
  if (!controller || controller.get() == this || controller->parent() || controller->isPresented() ||
      controller->window()) {
    return;
  }
  auto from = topViewController();
  adoptChild(controller);
  transition(from, controller, animated, {});
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  if (children().size() <= 1) return nullptr;
  auto popped = children().back();
  releaseChild(popped);
  transition(popped, topViewController(), animated, {popped});
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller, bool animated) {
  auto& stack = children();
  auto it = std::find(stack.begin(), stack.end(), controller);
  // Nothing is popped for an unknown controller or for the one already on top.
  if (it == stack.end() || controller == stack.back()) return {};
  std::vector<std::shared_ptr<ViewController>> removed(it + 1, stack.end());
  auto from = stack.back();
  for (auto& c : removed) releaseChild(c);
  transition(from, controller, animated, removed);
  return removed;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
  if (children().empty()) return {};
  return popToViewController(children().front(), animated);
}

void NavigationController::setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers,
                                              bool animated) {
  auto from = topViewController();
  std::vector<std::shared_ptr<ViewController>> removed;
  // Iterates over a copy because releaseChild changes children().
  for (const auto& c : std::vector<std::shared_ptr<ViewController>>(children())) {
    if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) {
      removed.push_back(c);
      releaseChild(c);
    }
  }
  // Keep the given order; controllers shown elsewhere are skipped.
  std::vector<std::shared_ptr<ViewController>> kept = children();
  // Kept controllers are released too, so the adopt loop rebuilds the stack in the caller's order.
  // Duplicates and invalid entries are skipped there.
  for (const auto& c : kept) releaseChild(c);
  for (const auto& c : controllers) {
    if (!c || c.get() == this || c->isPresented() || c->window()) continue;
    if (std::find(children().begin(), children().end(), c) != children().end()) continue;
    adoptChild(c);
  }
  // `removed` lists only controllers missing from the new list, so when the old top is kept but a
  // new top is added, it animates as a push.
  transition(from, topViewController(), animated, std::move(removed));
}

// The animated flag is ignored, and the bar hides or shows at once.
void NavigationController::setNavigationBarHidden(bool hidden, bool) { bar_->setHidden(hidden); }

}  // namespace ui
