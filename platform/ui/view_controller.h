#pragma once
// UIViewController in the headless model: the lazily loaded view, the life-cycle calls in the
// platform's order, containment, and modal presentation. Main thread only.
//
// Presentation rules (see README.md, "Controllers and presentation"):
// - A controller presents through its presentation context: its top-most parent (a screen inside a
//   navigation or tab bar controller presents through that container). A context that already
//   presents something ignores a new present: nothing is shown, the completion is not called.
// - The links (presentedViewController, presentingViewController) are set at once; the
//   presented view appears (viewWillAppear at once, viewDidAppear when the transition ends).
//   Animated transitions end after kTransitionDuration on the clock, unanimated ones on the next
//   main-queue turn; the completion runs then.
// - Only a full-screen presentation covers its presenter: the presenter gets viewWillDisappear /
//   viewDidDisappear when covered and viewWillAppear / viewDidAppear when uncovered again.
// - dismiss on a controller that presents something dismisses what it presents (and all above
//   it); otherwise it dismisses the controller itself when it was presented; otherwise nothing
//   happens and the completion is not called. The presenter is free again at once, so a present
//   right after an animated dismissal works.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/navigation_item.h"
#include "platform/ui/responder.h"
#include "platform/ui/sheet_presentation_controller.h"

namespace ui {

class View;
class NavigationController;
class TabBarController;
class TabBarItem;
class Storyboard;
class Window;

enum class ModalPresentationStyle {
  Automatic,  // a page sheet
  FullScreen,
  PageSheet,
  FormSheet,
  CurrentContext,
  OverFullScreen,
  OverCurrentContext,
  Popover,
  Custom,
};

// The duration of every animated controller transition (present, dismiss, push, pop).
inline constexpr double kTransitionDuration = 0.3;

class ViewController : public Responder {
 public:
  enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };
  using ViewBuilder = std::function<std::shared_ptr<View>(ViewController&)>;

  ViewController();
  ~ViewController() override;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // The type name the console shows ("UIViewController", or the app's class name).
  virtual std::string className() const { return "UIViewController"; }
  // This controller as a shared pointer; nothing when it is not owned by one.
  std::shared_ptr<ViewController> shared() const;

  // --- The view -----------------------------------------------------------------------------
  // Loads the view on first use: loadView(), then viewDidLoad() once.
  std::shared_ptr<View> view();
  std::shared_ptr<View> viewIfLoaded() const { return view_; }
  bool isViewLoaded() const { return view_ != nullptr; }
  void loadViewIfNeeded() { (void)view(); }
  // Replaces the view (as loadView implementations do).
  void setView(std::shared_ptr<View> view);
  // How loadView makes the view: this builder (storyboard scenes connect their outlets in it),
  // else the nib named nibName(), else a plain view the size of the screen.
  void setViewBuilder(ViewBuilder builder) { viewBuilder_ = std::move(builder); }
  const std::string& nibName() const { return nibName_; }
  void setNibName(std::string name) { nibName_ = std::move(name); }

  // --- Life cycle (override and call the base) -----------------------------------------------
  virtual void loadView();
  virtual void viewDidLoad() {}
  // The base implementations pass the call on to the visible children (containers).
  virtual void viewWillAppear(bool animated);
  virtual void viewDidAppear(bool animated);
  virtual void viewWillDisappear(bool animated);
  virtual void viewDidDisappear(bool animated);
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}

  // The platform's appearance calls: each state change calls the matching hook once, so a
  // controller that already appears is not told again.
  void beginAppearanceTransition(bool isAppearing, bool animated);
  void endAppearanceTransition();
  AppearanceState appearanceState() const { return appearance_; }
  // Appearing or appeared: on screen, or coming on.
  bool isShowing() const {
    return appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared;
  }

  // Runs when the controller is destroyed (the deinit hook), in the order added.
  void addDeinitObserver(std::function<void()> observer) { deinitObservers_.push_back(std::move(observer)); }

  // --- Title and bar items --------------------------------------------------------------------
  const std::optional<std::string>& title() const { return title_; }
  // Also the navigation item's title and the tab bar item's title, as on the platform.
  void setTitle(std::optional<std::string> title);
  NavigationItem& navigationItem() { return navigationItem_; }
  const NavigationItem& navigationItem() const { return navigationItem_; }
  std::shared_ptr<TabBarItem> tabBarItem();
  void setTabBarItem(std::shared_ptr<TabBarItem> item) { tabBarItem_ = std::move(item); }

  // --- Containment ----------------------------------------------------------------------------
  std::shared_ptr<ViewController> parent() const;
  const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
  // Adding a child that has another parent moves it.
  void addChild(const std::shared_ptr<ViewController>& child);
  void removeFromParent();
  // The nearest ancestor of that kind, or nothing.
  std::shared_ptr<NavigationController> navigationController() const;
  std::shared_ptr<TabBarController> tabBarController() const;
  // The storyboard this controller came from (set when it is instantiated from one).
  std::shared_ptr<Storyboard> storyboard() const { return storyboard_; }
  void setStoryboard(std::shared_ptr<Storyboard> storyboard) { storyboard_ = std::move(storyboard); }
  // The window this controller is shown in, through its parents and presenters.
  std::shared_ptr<Window> window() const;

  // --- Presentation ---------------------------------------------------------------------------
  ModalPresentationStyle modalPresentationStyle() const { return style_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { style_ = style; }
  // Exists for the sheet styles (automatic, page sheet, form sheet), else nothing.
  std::shared_ptr<SheetPresentationController> sheetPresentationController();

  virtual void present(const std::shared_ptr<ViewController>& viewController, bool animated,
                       std::function<void()> completion = nullptr);
  virtual void dismiss(bool animated, std::function<void()> completion = nullptr);

  // What this controller (or the context it presents through) presents.
  std::shared_ptr<ViewController> presentedViewController() const;
  // The context that presented this controller (or its top-most parent); kept until the
  // dismissal's transition ends.
  std::shared_ptr<ViewController> presentingViewController() const;
  // Whether this controller is presented right now (false from the moment it is dismissed).
  bool isPresented() const { return isPresented_; }
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }
  // The top-most parent: the controller that presents on this one's behalf.
  std::shared_ptr<ViewController> presentationContext();

  // --- Responder --------------------------------------------------------------------------------
  // The view's superview, else the parent, else the presenter.
  std::shared_ptr<Responder> nextResponder() const override;
  void willLayoutOwnedView(View&) override { viewWillLayoutSubviews(); }
  void didLayoutOwnedView(View&) override { viewDidLayoutSubviews(); }

 protected:
  // The children that hear the appearance calls: all children by default; containers narrow it
  // to the visible one.
  virtual std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const { return children_; }
  // Container hook: a child was added or removed.
  virtual void didChangeChildren() {}
  // Lays the view out (viewWillLayoutSubviews / viewDidLayoutSubviews) as a visible view is.
  void layoutViewNow();

 private:
  friend class Window;
  friend class NavigationController;
  friend class TabBarController;

  // Detaches everything presented over this controller without any call (root switches).
  void dropPresentationsSilently();
  // Forgets the appearance state of this controller and its children without any call.
  void markDisappearedSilently();
  // Containment without the checks of addChild (containers, constructors included).
  void adoptChild(const std::shared_ptr<ViewController>& child);
  void releaseChild(const std::shared_ptr<ViewController>& child);
  void setWindow(std::weak_ptr<Window> window) { window_ = std::move(window); }
  bool coversPresenter() const;
  void placePresentedView(const std::shared_ptr<ViewController>& presented);

  std::shared_ptr<View> view_;
  ViewBuilder viewBuilder_;
  std::string nibName_;
  bool loadingView_ = false;
  AppearanceState appearance_ = AppearanceState::Disappeared;
  bool lastAppearanceAnimated_ = false;
  std::vector<std::function<void()>> deinitObservers_;

  std::optional<std::string> title_;
  NavigationItem navigationItem_;
  std::shared_ptr<TabBarItem> tabBarItem_;

  // The parent holds its children; it clears this link when it goes, so a raw pointer is safe and
  // lets containers adopt children in their constructors.
  ViewController* parent_ = nullptr;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<Storyboard> storyboard_;
  std::weak_ptr<Window> window_;

  ModalPresentationStyle style_ = ModalPresentationStyle::Automatic;
  ModalPresentationStyle presentedStyle_ = ModalPresentationStyle::Automatic;  // as it was presented
  std::shared_ptr<SheetPresentationController> sheet_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  bool isPresented_ = false;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
};

}  // namespace ui
