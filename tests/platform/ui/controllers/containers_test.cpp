// Navigation stacks, tab selection and alerts.
#include <gtest/gtest.h>

#include "platform/testing/task_environment.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "recording_controller.h"

namespace {

using uitest::Journal;
using uitest::RecordingVC;
using Lines = std::vector<std::string>;

// Each test gets its own clock, journal and window, so no timer, journal line or root controller
// carries over from one test to another.
class ContainerTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
  // Every controller made by make() writes into this one journal, so the calls from all screens
  // land in one list in the order they happened.
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::shared_ptr<ui::Window> window = ui::Window::make();

  // The title is set to the same name the journal uses, so what the tab bar logs for an item can
  // be compared with the controller's name.
  std::shared_ptr<RecordingVC> make(const std::string& name) {
    auto vc = std::make_shared<RecordingVC>(name, journal);
    vc->setTitle(name);
    return vc;
  }
  // Running until idle lets the deferred viewDidAppear land before the journal is cleared, so each
  // test sees only the calls its own steps cause.
  void show(const std::shared_ptr<ui::ViewController>& root) {
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    env.runUntilIdle();
    journal->clear();
  }
  // Moves the fake clock forward by exactly one transition, which ends any animated change and
  // runs its Did calls and completions.
  void finishTransition() { env.fastForwardBy(core::seconds(ui::kTransitionDuration)); }
};

// --- Navigation ---------------------------------------------------------------------------------------

TEST_F(ContainerTest, PushAndPopMoveTheAppearanceBetweenScreens) {
  auto a = make("A");
  auto nav = std::make_shared<ui::NavigationController>(a);
  show(nav);
  EXPECT_EQ(a->navigationController(), nav);

  auto b = make("B");
  // An animated push makes the Will calls and the layout at once; the Did calls wait until the
  // transition ends. In the journal, "(a)" marks calls made with animated true.
  nav->pushViewController(b, true);
  EXPECT_EQ(nav->topViewController(), b);
  EXPECT_EQ(b->navigationController(), nav);
  EXPECT_EQ(journal->lines,
            (Lines{"B.viewDidLoad", "A.viewWillDisappear(a)", "B.viewWillAppear(a)", "B.viewDidLayoutSubviews"}));
  finishTransition();
  // Only the last two lines are checked, because the lines from the push are still in the journal.
  EXPECT_EQ(Lines(journal->lines.end() - 2, journal->lines.end()),
            (Lines{"A.viewDidDisappear(a)", "B.viewDidAppear(a)"}));
  EXPECT_EQ(a->view()->superview(), nullptr) << "the covered screen's view leaves the stack's view";
  EXPECT_EQ(b->view()->superview(), nav->view());
  journal->clear();

  // The pop returns the controller it took off, and that controller's navigationController is
  // cleared at once, before the transition ends.
  EXPECT_EQ(nav->popViewController(true), b);
  EXPECT_EQ(nav->topViewController(), a);
  EXPECT_EQ(b->navigationController(), nullptr);
  finishTransition();
  EXPECT_EQ(journal->lines, (Lines{"B.viewWillDisappear(a)", "A.viewWillAppear(a)", "A.viewDidLayoutSubviews",
                                   "B.viewDidDisappear(a)", "A.viewDidAppear(a)"}));

  journal->clear();
  // With only the root left, the pop returns nullptr and logs nothing, even after a full
  // transition.
  EXPECT_EQ(nav->popViewController(true), nullptr) << "the root stays";
  finishTransition();
  EXPECT_TRUE(journal->lines.empty());
}

TEST_F(ContainerTest, PushingAControllerThatIsShownElsewhereDoesNothing) {
  auto a = make("A");
  auto nav = std::make_shared<ui::NavigationController>(a);
  show(nav);
  auto b = make("B");
  nav->pushViewController(b, false);
  // Pushing b a second time, pushing the stack into itself, and pushing b onto a second stack are
  // each ignored, so the counts stay 2 and 1 and b stays with nav.
  nav->pushViewController(b, false);
  nav->pushViewController(nav, false);
  auto other = std::make_shared<ui::NavigationController>(make("Root2"));
  other->pushViewController(b, false);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_EQ(other->viewControllers().size(), 1u);
  EXPECT_EQ(b->navigationController(), nav);
}

TEST_F(ContainerTest, AStackOffScreenChangesWithoutAppearanceCalls) {
  auto a = make("A");
  auto nav = std::make_shared<ui::NavigationController>(a);
  // The stack never reaches a window, so neither the animated push nor the pop logs anything, even
  // after a second of fake time.
  nav->pushViewController(make("B"), true);
  nav->popToRootViewController(false);
  env.fastForwardBy(1.0);
  EXPECT_TRUE(journal->lines.empty());
  EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<ui::ViewController>>{a}));
}

TEST_F(ContainerTest, VisibleControllerIsWhatTheStackPresentsElseItsTop) {
  auto a = make("A");
  auto nav = std::make_shared<ui::NavigationController>(a);
  show(nav);
  EXPECT_EQ(nav->visibleViewController(), a);
  auto alert = std::make_shared<ui::AlertController>("T", "M", ui::AlertController::Style::Alert);
  // When the top screen presents something, visibleViewController gives the presented alert, while
  // topViewController still gives the top of the stack.
  a->present(alert, false);
  EXPECT_EQ(nav->visibleViewController(), alert);
  EXPECT_EQ(nav->topViewController(), a);

  nav->setNavigationBarHidden(true, false);
  EXPECT_TRUE(nav->isNavigationBarHidden());
  // One appearance object is given to all three slots, so scrollEdgeAppearance and
  // standardAppearance compare equal as pointers.
  auto appearance = std::make_shared<ui::NavigationBarAppearance>();
  nav->navigationBar()->setStandardAppearance(appearance);
  nav->navigationBar()->setScrollEdgeAppearance(appearance);
  nav->navigationBar()->setCompactAppearance(appearance);
  EXPECT_EQ(nav->navigationBar()->scrollEdgeAppearance(), nav->navigationBar()->standardAppearance());
}

// --- Tab bar ------------------------------------------------------------------------------------------

class RecordingTabs : public ui::TabBarController, public ui::TabBarControllerDelegate {
 public:
  explicit RecordingTabs(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
  // Sets the answer to every shouldSelect question; a test sets it to false to refuse a tap.
  bool allow = true;

  bool tabBarControllerShouldSelect(ui::TabBarController&, const std::shared_ptr<ui::ViewController>& vc) override {
    journal_->add("shouldSelect " + vc->className());
    return allow;
  }
  void tabBarControllerDidSelect(ui::TabBarController&, const std::shared_ptr<ui::ViewController>& vc) override {
    journal_->add("didSelect " + vc->className());
  }
  // Logs selectedIndex at the moment the tab bar reports, which shows the selection has already
  // changed by then.
  void tabBarDidSelect(ui::TabBar&, const std::shared_ptr<ui::TabBarItem>& item) override {
    journal_->add("tabBar(didSelect:) " + item->title().value_or("") + " selected=" +
                  std::to_string(selectedIndex()));
  }

 private:
  std::shared_ptr<Journal> journal_;
};

TEST_F(ContainerTest, ATapAsksThenSelectsThenReports) {
  auto tabs = std::make_shared<RecordingTabs>(journal);
  // The controller is its own delegate, so the questions, the reports and its own tab-bar callback
  // all write to one journal.
  tabs->setDelegate(tabs);
  auto a = make("A");
  auto b = make("B");
  auto c = make("C");
  tabs->setViewControllers({a, b, c});
  EXPECT_EQ(tabs->selectedIndex(), 0);
  show(tabs);
  EXPECT_FALSE(b->isViewLoaded()) << "a tab loads when first shown";
  ASSERT_EQ(tabs->tabBar()->items().size(), 3u);
  EXPECT_EQ(tabs->tabBar()->items()[1], b->tabBarItem());

  // A tap first asks the delegate, then swaps the screens with their unanimated appearance calls,
  // then runs the tab bar's own callback, and only then the delegate's didSelect.
  EXPECT_TRUE(tabs->tabBar()->tapItem(1));
  EXPECT_EQ(journal->lines, (Lines{"shouldSelect B", "B.viewDidLoad", "A.viewWillDisappear", "B.viewWillAppear",
                                   "B.viewDidLayoutSubviews", "A.viewDidDisappear", "B.viewDidAppear",
                                   "tabBar(didSelect:) B selected=1", "didSelect B"}));
  EXPECT_EQ(tabs->tabBar()->selectedItem(), b->tabBarItem());

  // Refused: nothing else happens.
  journal->clear();
  tabs->allow = false;
  // A refused tap returns false and logs only the question; the selection stays on b.
  EXPECT_FALSE(tabs->tabBar()->tapItem(2));
  EXPECT_EQ(journal->lines, (Lines{"shouldSelect C"}));
  EXPECT_EQ(tabs->selectedViewController(), b);

  // The selected tab again: asked and reported, no appearance calls.
  journal->clear();
  tabs->allow = true;
  // Tapping the tab that is already selected still asks and reports, but makes no appearance calls
  // because no screen changes.
  EXPECT_TRUE(tabs->tabBar()->tapItem(1));
  EXPECT_EQ(journal->lines, (Lines{"shouldSelect B", "tabBar(didSelect:) B selected=1", "didSelect B"}));

  // From code: nobody is asked or told.
  journal->clear();
  // Selecting from code skips both the question and the reports but still makes the appearance
  // calls.
  tabs->setSelectedIndex(0);
  EXPECT_EQ(journal->lines, (Lines{"B.viewWillDisappear", "A.viewWillAppear", "A.viewDidLayoutSubviews",
                                   "B.viewDidDisappear", "A.viewDidAppear"}));
  // Index 7 is out of range for three tabs, so the selection stays at 0; tapping index 3 likewise
  // returns false.
  tabs->setSelectedIndex(7);
  EXPECT_EQ(tabs->selectedIndex(), 0);
  EXPECT_FALSE(tabs->tabBar()->tapItem(3));
}

TEST_F(ContainerTest, TappingTheSelectedNavigationTabGoesBackToItsFirstScreen) {
  auto tabs = std::make_shared<ui::TabBarController>();
  auto home = make("Home");
  auto nav = std::make_shared<ui::NavigationController>(home);
  tabs->setViewControllers({nav, make("Other")});
  show(tabs);
  // The push is unanimated, and the idle run lets its deferred calls finish before the tap.
  nav->pushViewController(make("Web"), false);
  env.runUntilIdle();
  EXPECT_EQ(home->tabBarController(), tabs);

  // Tapping the selected tab when it holds a navigation stack sends that stack back to its first
  // screen; the transition time is let run in case the pop is animated.
  tabs->tabBar()->tapItem(0);
  finishTransition();
  EXPECT_EQ(nav->topViewController(), home);
}

TEST_F(ContainerTest, TabItemTintsFollowTheSelection) {
  auto tabs = std::make_shared<ui::TabBarController>();
  tabs->setViewControllers({make("A"), make("B")});
  auto accent = ui::Color::rgb255(10, 20, 30);
  tabs->tabBar()->setTintColor(accent);
  tabs->tabBar()->setUnselectedItemTintColor(ui::Color::gray());
  // The tint depends on the index: the selected tab 0 gets the bar tint and the unselected tab 1
  // gets the unselected tint.
  EXPECT_EQ(tabs->tabBar()->effectiveTint(0), accent);
  EXPECT_EQ(tabs->tabBar()->effectiveTint(1), ui::Color::gray());
}

// --- Alerts -------------------------------------------------------------------------------------------

TEST_F(ContainerTest, TappingAnAlertActionDismissesTheAlertThenRunsItsHandler) {
  auto home = make("Home");
  show(home);
  auto alert = std::make_shared<ui::AlertController>("Update Available", "New version", ui::AlertController::Style::Alert);
  // It starts as home rather than nullptr, so a nullptr afterwards shows that the handler really
  // ran and read the value after the alert had gone.
  std::shared_ptr<ui::ViewController> presentedDuringHandler = home;
  auto next = make("Next");
  alert->addAction(std::make_shared<ui::AlertAction>("Later", ui::AlertAction::Style::Cancel));
  alert->addAction(std::make_shared<ui::AlertAction>("Update", ui::AlertAction::Style::Default, [&](ui::AlertAction&) {
    presentedDuringHandler = home->presentedViewController();
    home->present(next, false);
  }));
  home->present(alert, true);
  finishTransition();
  // An alert does not cover its presenter, so home logs no viewWillDisappear even after the whole
  // transition.
  EXPECT_EQ(std::count(journal->lines.begin(), journal->lines.end(), "Home.viewWillDisappear(a)"), 0)
      << "an alert does not cover its presenter";

  // A title with no matching action returns false and leaves the alert presented.
  EXPECT_FALSE(alert->tapAction("Nope"));
  EXPECT_EQ(home->presentedViewController(), alert);
  // The tap returns with the handler already run: the alert was dismissed before the handler, so
  // the handler's unanimated present of next takes effect at once.
  EXPECT_TRUE(alert->tapAction("Update"));
  EXPECT_EQ(presentedDuringHandler, nullptr) << "dismissed before the handler";
  EXPECT_EQ(home->presentedViewController(), next) << "so the handler can present at once";

  auto second = std::make_shared<ui::AlertController>("T", std::nullopt, ui::AlertController::Style::Alert);
  auto disabled = std::make_shared<ui::AlertAction>("OK", ui::AlertAction::Style::Default);
  disabled->setEnabled(false);
  second->addAction(disabled);
  // A disabled action cannot be tapped: tapAction returns false.
  EXPECT_FALSE(second->tapAction("OK"));
}

}  // namespace
