/*
 * Implements the view controller: a lazily loaded view, appearance hooks driven by a four-state
 * machine, a parent/child tree, and modal present and dismiss. view() builds the view once through
 * loadView, which tries the builder, then the nib, then a screen-sized plain view, and then calls
 * viewDidLoad. beginAppearanceTransition and endAppearanceTransition move appearance_ through
 * Disappeared, Appearing, Appeared and Disappearing, and the base hooks pass each call on to
 * childrenForAppearance so containers reach their children. present and dismiss act on the
 * top-most parent, set the presented_ and presenting_ links at once, and post a main-run-loop task
 * that finishes the appearance calls, removes the slide animations and detaches views. Children
 * are owned through children_, and each child points back through a raw parent_ that the parent
 * clears.
 */
#include "platform/ui/view_controller.h"

#include <algorithm>

#include "platform/core/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/layer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace ui {
namespace {

// Animated transitions end after the fixed duration; unanimated ones on the next main-queue turn.
void afterTransition(bool animated, core::Task task) {
  // An unanimated transition still posts with zero delay, so the completion runs on a later turn
  // of the main queue and never inside present or dismiss.
  core::RunLoop::main().post(std::move(task),
                             animated ? core::seconds(kTransitionDuration) : core::Duration::zero());
}

// Automatic counts as a sheet here. This set decides both the sheet frame in placePresentedView
// and whether sheetPresentationController returns anything.
bool isSheetStyle(ModalPresentationStyle style) {
  return style == ModalPresentationStyle::Automatic || style == ModalPresentationStyle::PageSheet ||
         style == ModalPresentationStyle::FormSheet;
}

}  // namespace

ViewController::ViewController() = default;

ViewController::~ViewController() {
  // Children may have other owners and outlive this controller, so each one still pointing here
  // has its raw back-link cleared.
  for (auto& child : children_) {
    if (child->parent_ == this) child->parent_ = nullptr;
  }
  if (view_) view_->setOwningController({});
  // The observers are moved out before they run. An observer added while they run lands in the
  // emptied member and is not called.
  auto observers = std::move(deinitObservers_);
  for (auto& observer : observers) {
    if (observer) observer();
  }
}

std::shared_ptr<ViewController> ViewController::shared() const {
  // weak_from_this in a const method yields a pointer to a const Responder, so const and type are
  // cast away. When no shared_ptr owns this controller yet, as during construction, the lock fails
  // and the result is empty.
  return std::static_pointer_cast<ViewController>(std::const_pointer_cast<Responder>(weak_from_this().lock()));
}

// --- The view -----------------------------------------------------------------------------------

std::shared_ptr<View> ViewController::view() {
  // loadingView_ stops re-entry: a loadView or builder that calls view() gets view_ as it stands,
  // null until set, instead of recursing.
  if (!view_ && !loadingView_) {
    loadingView_ = true;
    loadView();
    // Covers overrides of loadView that set no view. The base loadView sets a non-null view on
    // every path.
    if (!view_) setView(std::make_shared<View>(Screen::main().bounds()));
    loadingView_ = false;
    // viewDidLoad runs after the guard is cleared, so it may call view() freely. It runs again
    // only if the view is later cleared with setView(nullptr) and then asked for.
    viewDidLoad();
  }
  return view_;
}

// The old view's back-link is dropped first so it no longer reports this controller. The new view
// gets only a weak link, so a view never keeps its controller alive.
void ViewController::setView(std::shared_ptr<View> view) {
  if (view_) view_->setOwningController({});
  view_ = std::move(view);
  if (view_) view_->setOwningController(weak_from_this());
}

void ViewController::loadView() {
  std::shared_ptr<View> view;
  if (viewBuilder_) {
    // The builder receives the controller itself so it can connect outlets on it.
    view = viewBuilder_(*this);
  } else if (!nibName_.empty()) {
    view = Nib::load(nibName_, this);
  }
  // A builder or nib that yields nothing still leaves a plain view the size of the screen.
  if (!view) view = std::make_shared<View>(Screen::main().bounds());
  setView(std::move(view));
}

// Marking the view first makes layoutIfNeeded run a pass even when nothing changed, so the layout
// hooks fire.
void ViewController::layoutViewNow() {
  if (!view_) return;
  view_->setNeedsLayout();
  view_->layoutIfNeeded();
}

// --- Life cycle ---------------------------------------------------------------------------------

void ViewController::viewWillAppear(bool animated) {
  // These base hooks forward to the children. An override that skips the base call leaves its
  // children without appearance calls.
  for (auto& child : childrenForAppearance()) child->beginAppearanceTransition(true, animated);
}

void ViewController::viewDidAppear(bool) {
  for (auto& child : childrenForAppearance()) child->endAppearanceTransition();
}

void ViewController::viewWillDisappear(bool animated) {
  for (auto& child : childrenForAppearance()) child->beginAppearanceTransition(false, animated);
}

void ViewController::viewDidDisappear(bool) {
  for (auto& child : childrenForAppearance()) child->endAppearanceTransition();
}

// A repeated begin in the same direction is ignored, e.g. begin(true) while Appeared. A begin that
// reverses a transition in progress, such as begin(true) while Disappearing, goes ahead.
void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
  if (isAppearing) {
    if (appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared) return;
    appearance_ = AppearanceState::Appearing;
    lastAppearanceAnimated_ = animated;
    // The view is loaded before viewWillAppear so the hook can touch it, and laid out afterwards
    // so frames are set by the time viewDidAppear runs.
    loadViewIfNeeded();
    viewWillAppear(animated);
    layoutViewNow();
  } else {
    if (appearance_ == AppearanceState::Disappearing || appearance_ == AppearanceState::Disappeared) return;
    appearance_ = AppearanceState::Disappearing;
    lastAppearanceAnimated_ = animated;
    // Disappearing never loads the view.
    viewWillDisappear(animated);
  }
}

// With no transition in progress (Appeared or Disappeared) this does nothing. The animated flag
// reported is the one given to the matching begin.
void ViewController::endAppearanceTransition() {
  if (appearance_ == AppearanceState::Appearing) {
    appearance_ = AppearanceState::Appeared;
    viewDidAppear(lastAppearanceAnimated_);
  } else if (appearance_ == AppearanceState::Disappearing) {
    appearance_ = AppearanceState::Disappeared;
    viewDidDisappear(lastAppearanceAnimated_);
  }
}

// Walks every child in children_, not only childrenForAppearance, and calls no hook.
void ViewController::markDisappearedSilently() {
  appearance_ = AppearanceState::Disappeared;
  for (auto& child : children_) child->markDisappearedSilently();
}

// --- Title and items ----------------------------------------------------------------------------

void ViewController::setTitle(std::optional<std::string> title) {
  // The navigation item always gets the new title. The tab bar item gets it only if it already
  // exists; otherwise tabBarItem() later seeds a new item from title_.
  title_ = title;
  navigationItem_.setTitle(title);
  if (tabBarItem_) tabBarItem_->setTitle(std::move(title));
}

std::shared_ptr<TabBarItem> ViewController::tabBarItem() {
  // Created on first request with the current title and no pictures.
  if (!tabBarItem_) tabBarItem_ = std::make_shared<TabBarItem>(title_, nullptr, nullptr);
  return tabBarItem_;
}

// --- Containment --------------------------------------------------------------------------------

std::shared_ptr<ViewController> ViewController::parent() const { return parent_ ? parent_->shared() : nullptr; }

// A child of another parent is detached first, which notifies that parent through
// didChangeChildren. Adopting a child already held here returns early, so children_ never holds
// duplicates. This side sends no notification.
void ViewController::adoptChild(const std::shared_ptr<ViewController>& child) {
  if (child->parent_ && child->parent_ != this) child->removeFromParent();
  if (child->parent_ == this) return;
  children_.push_back(child);
  child->parent_ = this;
}

// Does nothing for a controller that is not a child here, and sends no didChangeChildren.
void ViewController::releaseChild(const std::shared_ptr<ViewController>& child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  children_.erase(it);
  child->parent_ = nullptr;
}

void ViewController::addChild(const std::shared_ptr<ViewController>& child) {
  // Null, this controller itself, or a controller that is currently presented modally are all
  // ignored without notice.
  if (!child || child.get() == this || child->isPresented_) return;
  // A controller cannot become a child of its own descendant.
  for (auto* p = parent_; p; p = p->parent_) {
    // Only the ancestors of this controller are checked; adopting one of them would close a cycle
    // in the tree.
    if (p == child.get()) return;
  }
  adoptChild(child);
  didChangeChildren();
}

void ViewController::removeFromParent() {
  auto* parent = parent_;
  if (!parent) return;
  // Holds a strong reference so erasing from the parent's children_, which may be the last owner,
  // does not destroy this controller mid-call.
  auto keep = shared();
  auto it = std::find_if(parent->children_.begin(), parent->children_.end(),
                         [this](const auto& c) { return c.get() == this; });
  if (it != parent->children_.end()) parent->children_.erase(it);
  parent_ = nullptr;
  // The parent is notified only after the link is cleared, so its hook already sees the new child
  // list.
  parent->didChangeChildren();
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
  // The walk starts at the parent, so a navigation controller does not find itself.
  for (auto* p = parent_; p; p = p->parent_) {
    if (auto* nav = dynamic_cast<NavigationController*>(p)) {
      return std::static_pointer_cast<NavigationController>(nav->shared());
    }
  }
  return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
  for (auto* p = parent_; p; p = p->parent_) {
    if (auto* tab = dynamic_cast<TabBarController*>(p)) {
      return std::static_pointer_cast<TabBarController>(tab->shared());
    }
  }
  return nullptr;
}

// The controller's own window link comes first, then the parent's window, then the presenter's. A
// child of a presented screen reaches the window through its parent and then that parent's
// presenter.
std::shared_ptr<Window> ViewController::window() const {
  if (auto window = window_.lock()) return window;
  if (parent_) return parent_->window();
  if (auto presenter = presenting_.lock()) return presenter->window();
  return nullptr;
}

// --- Presentation -------------------------------------------------------------------------------

std::shared_ptr<SheetPresentationController> ViewController::sheetPresentationController() {
  // A non-sheet style returns nothing even if a sheet_ was made earlier; sheet_ is kept across
  // style changes.
  if (!isSheetStyle(style_)) return nullptr;
  if (!sheet_) sheet_ = std::make_shared<SheetPresentationController>();
  return sheet_;
}

// Climbs parent_ to the root. The result is empty if no shared_ptr owns the root.
std::shared_ptr<ViewController> ViewController::presentationContext() {
  ViewController* top = this;
  while (top->parent_) top = top->parent_;
  return top->shared();
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
  // A controller with nothing of its own reports what its ancestors present, so a screen inside a
  // navigation controller reports the screen presented by that container.
  if (presented_) return presented_;
  return parent_ ? parent_->presentedViewController() : nullptr;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
  // presenting_ is weak, so a presenter that has been destroyed reads as nothing, and the search
  // moves on to the parents.
  if (auto presenter = presenting_.lock()) return presenter;
  return parent_ ? parent_->presentingViewController() : nullptr;
}

// Reads presentedStyle_, the style captured at present, so changing modalPresentationStyle
// afterwards does not change whether dismissal uncovers the presenter.
bool ViewController::coversPresenter() const {
  return presentedStyle_ == ModalPresentationStyle::FullScreen ||
         presentedStyle_ == ModalPresentationStyle::CurrentContext;
}

void ViewController::placePresentedView(const std::shared_ptr<ViewController>& presented) {
  auto view = presented->view();
  auto& screen = Screen::main();
  Rect frame = screen.bounds();
  if (isSheetStyle(presented->presentedStyle_)) {
    // A sheet rises from the bottom; at most up to just below the status bar.
    double maximum = frame.height() - screen.safeAreaInsets().top - 10;
    // Example: a screen 800 high with a top inset of 47 gives a maximum of 743; without a sheet
    // controller the sheet is 743 high at y 57. Full-screen styles keep the whole screen bounds.
    double height = presented->sheet_ ? presented->sheet_->currentHeight(maximum) : maximum;
    frame = Rect(0, frame.height() - height, frame.width(), height);
  }
  view->setFrame(frame);
  // The view is added to the window only when one is found; without one it stays detached and gets
  // no slide.
  if (auto window = this->window()) window->addSubview(view);
}

void ViewController::present(const std::shared_ptr<ViewController>& viewController, bool animated,
                             std::function<void()> completion) {
  if (!viewController) return;
  auto context = presentationContext();
  // The completion is dropped together with the request.
  if (!context || context->presented_) return;  // already presenting: the platform shows nothing
  // A controller that is already shown somewhere cannot be presented again.
  if (viewController->isPresented_ || viewController->parent_ || viewController->window_.lock()) return;
  // Walks from the context down its chain of presenters. Presenting any controller already in that
  // chain would form a loop of presentations.
  for (auto c = context; c; c = c->presenting_.lock()) {
    if (c == viewController) return;
  }

  // The links are set before any hook runs, so presentedViewController and
  // presentingViewController answer at once.
  context->presented_ = viewController;
  viewController->presenting_ = context;
  viewController->isPresented_ = true;
  // The style is captured here, and coversPresenter and dismissal use this copy.
  viewController->presentedStyle_ = viewController->style_;
  viewController->beingPresented_ = true;
  viewController->beingDismissed_ = false;
  // The view gets its final frame before the slide, so the offset below is measured from where it
  // will rest.
  context->placePresentedView(viewController);

  // The new screen rises from the bottom edge.
  std::string rise;
  // Slides only when animated and the view has a superview. The offset is the screen height minus
  // the frame top, e.g. 800 − 57 = 743 for the sheet above, so it starts just below the bottom
  // edge. The returned key is kept to remove the animation later.
  if (auto view = viewController->viewIfLoaded(); animated && view && view->superview())
    rise = animation::slideScreen(*view, {0, Screen::main().bounds().height() - view->frame().minY()}, true,
                                  kTransitionDuration);

  // The covered presenter gets its disappear call before the presented controller gets its appear
  // call, and the task ends them in the same order.
  bool covers = viewController->coversPresenter();
  if (covers) context->beginAppearanceTransition(false, animated);
  viewController->beginAppearanceTransition(true, animated);
  // The captured shared pointers keep both controllers alive until the task runs.
  afterTransition(animated, [context, viewController, covers, rise, completion = std::move(completion)] {
    // Removing the slide by its key leaves the view at its model frame once the transition ends.
    if (auto view = viewController->viewIfLoaded(); view && !rise.empty())
      view->layer()->removeAnimation(rise);
    if (covers) context->endAppearanceTransition();
    viewController->endAppearanceTransition();
    viewController->beingPresented_ = false;
    if (completion) completion();
  });
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
  auto context = presentationContext();
  if (!context) return;
  std::shared_ptr<ViewController> presenter;
  std::shared_ptr<ViewController> target;
  // Two cases: a context that presents something dismisses that; a context that was itself
  // presented is dismissed by its presenter. Any other context returns without calling the
  // completion.
  if (context->presented_) {
    presenter = context;
    target = context->presented_;
  } else if (context->isPresented_) {
    presenter = context->presenting_.lock();
    target = context;
  }
  if (!presenter || !target) return;

  // The dismissed controller and everything presented over it, bottom first.
  std::vector<std::shared_ptr<ViewController>> chain;
  // The chain lists controllers bottom first, following presented_ up from the target.
  for (auto c = target; c; c = c->presented_) chain.push_back(c);
  bool uncovers = target->coversPresenter();
  // The presenter is freed before the transition, so a present issued during the animation
  // succeeds.
  presenter->presented_.reset();
  for (auto& c : chain) {
    // Every flag in the chain is set before any hook runs, so each hook already sees
    // isBeingDismissed.
    c->isPresented_ = false;
    c->beingPresented_ = false;
    c->beingDismissed_ = true;
  }
  // Top first, as the top-most screen is the one the user sees leave.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->beginAppearanceTransition(false, animated);
  // Only a covering style (FullScreen or CurrentContext) gives the presenter appear calls again.
  if (uncovers) presenter->beginAppearanceTransition(true, animated);
  // The dismissed screens fall below the bottom edge.
  std::vector<std::pair<std::weak_ptr<View>, std::string>> falls;
  // Each loaded view that is attached to a superview gets one slide; the views are held weakly so
  // the pending task does not keep them alive.
  for (auto& c : chain)
    if (auto view = c->viewIfLoaded(); animated && view && view->superview())
      falls.emplace_back(
          view, animation::slideScreen(*view, {0, Screen::main().bounds().height() - view->frame().minY()},
                                       false, kTransitionDuration));

  // The chain is captured strongly, so its controllers live until the task ends even though the
  // presenter has already dropped its link.
  afterTransition(animated, [presenter, chain, uncovers, falls, completion = std::move(completion)] {
    for (const auto& [view, key] : falls)
      if (auto v = view.lock()) v->layer()->removeAnimation(key);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->endAppearanceTransition();
    if (uncovers) presenter->endAppearanceTransition();
    for (auto& c : chain) {
      c->beingDismissed_ = false;
      if (c->isPresented_) continue;  // presented again meanwhile
      // The back-link is cleared only now, so presentingViewController stays valid for the whole
      // transition, as the header promises.
      c->presenting_.reset();
      // The link upward is kept when the controller above was presented again elsewhere meanwhile.
      if (c->presented_ && !c->presented_->isPresented_) c->presented_.reset();
      // A view is removed only while its superview is a window; a view moved into another
      // hierarchy meanwhile stays where it is.
      if (auto view = c->viewIfLoaded()) {
        auto superview = view->superview();
        if (superview && superview->isWindow()) view->removeFromSuperview();
      }
    }
    if (completion) completion();
  });
}

void ViewController::dropPresentationsSilently() {
  // The chain is taken out of this controller first, so presentedViewController reads empty for
  // the whole walk.
  auto presented = std::move(presented_);
  presented_.reset();
  while (presented) {
    // The next link is taken before this controller is cleared, so the walk can continue. No hook
    // or completion runs for any controller in the chain.
    auto next = std::move(presented->presented_);
    presented->presented_.reset();
    presented->isPresented_ = false;
    presented->beingPresented_ = false;
    presented->beingDismissed_ = false;
    presented->presenting_.reset();
    presented->markDisappearedSilently();
    if (auto view = presented->viewIfLoaded()) view->removeFromSuperview();
    presented = std::move(next);
  }
}

// --- Responder ----------------------------------------------------------------------------------

std::shared_ptr<Responder> ViewController::nextResponder() const {
  // The parent or presenter becomes the next responder only when the view is not loaded or has no
  // superview.
  if (view_) {
    if (auto superview = view_->superview()) return superview;
  }
  if (auto parent = this->parent()) return parent;
  if (auto presenter = presenting_.lock()) return presenter;
  return nullptr;
}

}  // namespace ui
