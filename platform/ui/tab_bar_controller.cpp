/*
 * Links a tab bar controller's children to its bar: the bar mirrors each child's own tab bar item
 * and the selected one, taps and touches on the bar go back to the controller, and the controller
 * swaps the selected child's view into its container with immediate appearance calls. Selection is
 * kept as an index into the children, so every change of children re-derives it and resyncs the
 * bar's items.
 */
#include "platform/ui/tab_bar_controller.h"

#include <algorithm>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"

namespace ui {
namespace {

constexpr double kTabBarHeight = 49;

}  // namespace

// --- Tab bar ------------------------------------------------------------------------------------------

std::shared_ptr<TabBarItem> TabBar::selectedItem() const { return selected_.lock(); }

bool TabBar::tapItem(size_t index) {
  // A bar whose controller is gone, an out-of-range index and a disabled item all report false.
  if (!controller_ || index >= items_.size() || !items_[index]->isEnabled()) return false;
  return controller_->userDidTapItem(index);
}

void TabBar::touchesEnded(const std::vector<Touch>& touches) {
  const double width = bounds().width();
  if (touches.empty() || items_.empty() || width <= 0) return;
  // Items share the width equally, so on a bar 300 wide with 3 items a touch at x = 150 taps item
  // 1.
  const double x = touches.front().location(this).x - bounds().origin.x;
  // A touch left of the bounds or at or past the right edge is ignored.
  if (x < 0 || x >= width) return;
  tapItem(static_cast<size_t>(x / (width / static_cast<double>(items_.size()))));
}

Color TabBar::effectiveTint(size_t index) const {
  // The selected item takes the view's tint or system blue; every other index, out of range
  // included, takes the unselected tint or system grey.
  if (index < items_.size() && items_[index] == selected_.lock()) return tintColor().value_or(Color::systemBlue());
  return unselectedTint_.value_or(Color::systemGray());
}

// --- Delegate defaults --------------------------------------------------------------------------------

bool TabBarControllerDelegate::tabBarControllerShouldSelect(TabBarController&, const std::shared_ptr<ViewController>&) {
  return true;
}

void TabBarControllerDelegate::tabBarControllerDidSelect(TabBarController&, const std::shared_ptr<ViewController>&) {}

// --- Controller ---------------------------------------------------------------------------------------

TabBarController::TabBarController() : bar_(std::make_shared<TabBar>()) { bar_->controller_ = this; }

TabBarController::~TabBarController() {
  // Clears the bar's back pointer so a bar still held elsewhere stops passing taps to this
  // controller.
  if (bar_->controller_ == this) bar_->controller_ = nullptr;
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
  // An index of kNotFound or past the children gives no controller.
  if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(children().size())) return nullptr;
  return children()[static_cast<size_t>(selectedIndex_)];
}

std::vector<std::shared_ptr<ViewController>> TabBarController::childrenForAppearance() const {
  // Only the selected child receives forwarded appearance calls.
  if (auto selected = selectedViewController()) return {selected};
  return {};
}

void TabBarController::syncItems() {
  bar_->items_.clear();
  // The bar holds the children's own item objects, so restyling a child's item restyles the bar.
  for (const auto& child : children()) bar_->items_.push_back(child->tabBarItem());
  auto selected = selectedViewController();
  bar_->selected_ = selected ? selected->tabBarItem() : nullptr;
}

void TabBarController::loadView() {
  auto& screen = Screen::main();
  auto view = std::make_shared<View>(screen.bounds());
  setView(view);
  // With a bottom inset of 34 on a screen 844 high, the bar is 83 high at y = 761.
  double height = kTabBarHeight + screen.safeAreaInsets().bottom;
  bar_->setFrame(Rect(0, screen.bounds().height() - height, screen.bounds().width(), height));
  view->addSubview(bar_);
}

void TabBarController::installView(const std::shared_ptr<ViewController>& controller) {
  auto container = viewIfLoaded();
  if (!container || !controller) return;
  auto view = controller->view();
  // A view already in the container is left as it is, frame included.
  if (view->superview() == container) return;
  view->setFrame(container->bounds());
  if (bar_->superview() == container) {
    // With the bar present the view is inserted relative to it instead of being added last.
    container->insertSubview(view, bar_, false);
  } else {
    container->addSubview(view);
  }
}

void TabBarController::viewWillAppear(bool animated) {
  // The selected child's view is put in place before the base class's appearance handling runs.
  installView(selectedViewController());
  ViewController::viewWillAppear(animated);
}

void TabBarController::select(int index) {
  auto from = selectedViewController();
  selectedIndex_ = index;
  auto to = selectedViewController();
  // The bar's selection is set even when the controller doesn't change.
  bar_->selected_ = to ? to->tabBarItem() : nullptr;
  if (from == to) return;
  // The new view goes in before the appearance calls and the old one leaves only after them, so
  // both are in the container while the calls run.
  if (to && isViewLoaded() && isShowing()) installView(to);
  // Switching tabs is immediate: both sides get their calls at once.
  if (isShowing()) {
    if (from) from->beginAppearanceTransition(false, false);
    if (to) to->beginAppearanceTransition(true, false);
    if (from) from->endAppearanceTransition();
    if (to) to->endAppearanceTransition();
  }
  if (from) {
    if (auto view = from->viewIfLoaded(); view && view->superview() && view->superview() == viewIfLoaded()) {
      view->removeFromSuperview();
    }
  }
}

void TabBarController::setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers) {
  auto previous = selectedViewController();
  // Iterates over a copy because releaseChild changes children().
  for (const auto& c : std::vector<std::shared_ptr<ViewController>>(children())) releaseChild(c);
  for (const auto& c : controllers) {
    // Null entries, this controller, presented controllers, ones in a window and duplicates are
    // skipped, so there can be fewer tabs than controllers given.
    if (!c || c.get() == this || c->isPresented() || c->window()) continue;
    if (std::find(children().begin(), children().end(), c) != children().end()) continue;
    adoptChild(c);
  }
  auto& tabs = children();
  auto kept = std::find(tabs.begin(), tabs.end(), previous);
  // When the previous selection stays, only its index changes and no appearance calls are made.
  if (previous && kept != tabs.end()) {
    selectedIndex_ = static_cast<int>(kept - tabs.begin());
    syncItems();
    return;
  }
  // The selected tab left: it disappears and the first tab takes its place.
  selectedIndex_ = kNotFound;
  if (previous) {
    if (isShowing()) {
      previous->beginAppearanceTransition(false, false);
      previous->endAppearanceTransition();
    }
    if (auto view = previous->viewIfLoaded(); view && view->superview() && view->superview() == viewIfLoaded()) {
      view->removeFromSuperview();
    }
  }
  // With no tabs the index stays kNotFound and the bar ends with no items.
  if (!tabs.empty()) select(0);
  syncItems();
}

void TabBarController::setSelectedIndex(int index) {
  // An out-of-range index is ignored rather than clearing the selection.
  if (index < 0 || index >= static_cast<int>(children().size())) return;
  select(index);
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& controller) {
  auto& tabs = children();
  auto it = std::find(tabs.begin(), tabs.end(), controller);
  if (it == tabs.end()) return;
  select(static_cast<int>(it - tabs.begin()));
}

void TabBarController::tabBarDidSelect(TabBar&, const std::shared_ptr<TabBarItem>&) {}

bool TabBarController::userDidTapItem(size_t index) {
  if (index >= children().size()) return false;
  // Keeps this controller alive for the rest of the call, through the delegate callbacks.
  auto keep = shared();
  auto controller = children()[index];
  auto item = controller->tabBarItem();
  // A refusing delegate leaves the selection unchanged and the tap reports false.
  if (auto d = delegate(); d && !d->tabBarControllerShouldSelect(*this, controller)) return false;
  bool reselected = static_cast<int>(index) == selectedIndex_;
  select(static_cast<int>(index));
  // Tapping the selected tab again takes its navigation stack back to the first screen.
  if (reselected) {
    // Here select() did nothing, since the controller didn't change; a navigation controller tab
    // instead pops to its root, animated.
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(controller)) nav->popToRootViewController(true);
  }
  // The bar hook and then the delegate run after the selection, reselects included.
  tabBarDidSelect(*bar_, item);
  if (auto d = delegate()) d->tabBarControllerDidSelect(*this, controller);
  return true;
}

}  // namespace ui
