// Life-cycle order, presentation and dismissal rules of the controller model.
#include <gtest/gtest.h>

#include "platform/testing/task_environment.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "recording_controller.h"

namespace {

using ui::ModalPresentationStyle;
using uitest::Journal;
using uitest::RecordingVC;
using Lines = std::vector<std::string>;

// Calls back into its presenter from viewWillDisappear, as the no-internet screen does.
class RefreshingPresenterVC : public RecordingVC {
 public:
  using RecordingVC::RecordingVC;
  // Forwards the call first, then calls viewWillAppear(true) on the presenter directly, so the
  // tests can see how such an extra call adds to the framework's own.
  void viewWillDisappear(bool animated) override {
    RecordingVC::viewWillDisappear(animated);
    if (auto presenter = presentingViewController()) presenter->viewWillAppear(true);
  }
};

class PresentationTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::shared_ptr<ui::Window> window = ui::Window::make();

  // The style defaults to FullScreen, so a plain make() gives a controller that covers its
  // presenter.
  std::shared_ptr<RecordingVC> make(const std::string& name,
                                    ModalPresentationStyle style = ModalPresentationStyle::FullScreen) {
    auto vc = std::make_shared<RecordingVC>(name, journal);
    vc->setModalPresentationStyle(style);
    return vc;
  }
  // The root on screen, its calls done and forgotten.
  template <typename T = RecordingVC>
  std::shared_ptr<ui::ViewController> showRoot(std::shared_ptr<T> root) {
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    env.runUntilIdle();
    journal->clear();
    // Returns the root as a base ViewController pointer, so the tests can call present and dismiss
    // on it whatever T is.
    return root;
  }
  void finishTransition() { env.fastForwardBy(core::seconds(ui::kTransitionDuration)); }
};

TEST_F(PresentationTest, RootLoadsWhenTheWindowShowsAndAppearsInPlatformOrder) {
  auto root = make("A");
  window->setRootViewController(root);
  EXPECT_FALSE(root->isViewLoaded()) << "a hidden window does not load its root";

  // Making the window key and visible loads the root and makes viewWillAppear and the layout at
  // once; viewDidAppear waits for the next idle run.
  window->makeKeyAndVisible();
  EXPECT_EQ(journal->lines, (Lines{"A.viewDidLoad", "A.viewWillAppear", "A.viewDidLayoutSubviews"}));
  EXPECT_EQ(root->view()->superview(), window);
  EXPECT_TRUE(window->isKeyWindow());

  env.runUntilIdle();
  EXPECT_EQ(journal->lines.back(), "A.viewDidAppear");
  EXPECT_EQ(root->appearanceState(), ui::ViewController::AppearanceState::Appeared);
}

TEST_F(PresentationTest, FullScreenPresentCoversThePresenterAndCompletesAfterTheTransition) {
  auto a = showRoot(make("A"));
  auto b = make("B");
  bool done = false;
  a->present(b, true, [&] { done = true; });

  EXPECT_EQ(a->presentedViewController(), b);
  EXPECT_EQ(b->presentingViewController(), a);
  EXPECT_TRUE(b->isBeingPresented());
  EXPECT_EQ(journal->lines,
            (Lines{"B.viewDidLoad", "A.viewWillDisappear(a)", "B.viewWillAppear(a)", "B.viewDidLayoutSubviews"}));
  // A full-screen presented view fills the screen bounds inside the presenter's window.
  EXPECT_EQ(b->view()->superview(), window) << "a presented view sits in the presenter's window";
  EXPECT_EQ(b->view()->frame(), ui::Screen::main().bounds());

  // One time unit short of the transition leaves the completion pending; the last unit fires it,
  // so the completion runs exactly at kTransitionDuration.
  env.fastForwardBy(core::seconds(ui::kTransitionDuration) - core::Duration(1));
  EXPECT_FALSE(done);
  env.fastForwardBy(core::Duration(1));
  EXPECT_TRUE(done);
  EXPECT_FALSE(b->isBeingPresented());
  EXPECT_EQ(Lines(journal->lines.end() - 2, journal->lines.end()),
            (Lines{"A.viewDidDisappear(a)", "B.viewDidAppear(a)"}));
}

TEST_F(PresentationTest, UnanimatedPresentCompletesOnTheNextMainTurnWithoutTime) {
  auto a = showRoot(make("A"));
  bool done = false;
  auto start = env.now();
  // Without animation the completion still waits for the next main-loop turn, and running until
  // idle does not advance the clock.
  a->present(make("B"), false, [&] { done = true; });
  EXPECT_FALSE(done) << "never inside present()";
  env.runUntilIdle();
  EXPECT_TRUE(done);
  EXPECT_EQ(env.now(), start);
}

TEST_F(PresentationTest, OnlyFullScreenStylesCoverThePresenter) {
  struct Case {
    ModalPresentationStyle style;
    bool covers;
  };
  // Only FullScreen and CurrentContext send appearance calls to the presenter; the other four
  // styles leave it untouched.
  for (auto c : {Case{ModalPresentationStyle::FullScreen, true}, Case{ModalPresentationStyle::CurrentContext, true},
                 Case{ModalPresentationStyle::PageSheet, false}, Case{ModalPresentationStyle::Automatic, false},
                 Case{ModalPresentationStyle::OverFullScreen, false}, Case{ModalPresentationStyle::Custom, false}}) {
    // Each case shows a fresh root, which replaces the window's root and clears the journal.
    auto a = showRoot(make("A"));
    a->present(make("B", c.style), false);
    env.runUntilIdle();
    a->dismiss(false);
    env.runUntilIdle();
    Lines presenterLines;
    for (auto& line : journal->lines) {
      // Keeps only lines that start with "A." and drops layout lines, so only the presenter's
      // appearance calls are compared.
      if (line.rfind("A.", 0) == 0 && line.find("Layout") == std::string::npos) presenterLines.push_back(line);
    }
    Lines expected;
    // For styles that do not cover, the expected list stays empty: A hears nothing at all.
    if (c.covers) expected = {"A.viewWillDisappear", "A.viewDidDisappear", "A.viewWillAppear", "A.viewDidAppear"};
    EXPECT_EQ(presenterLines, expected) << "style " << static_cast<int>(c.style);
  }
}

TEST_F(PresentationTest, PresentingFromAControllerThatAlreadyPresentsDoesNothing) {
  auto a = showRoot(make("A"));
  auto b = make("B");
  a->present(b, false);
  env.runUntilIdle();
  journal->clear();

  auto c = make("C");
  bool called = false;
  // a already presents b, so this second present is ignored: c is not loaded and the completion
  // never runs, even after a second of fake time.
  a->present(c, true, [&] { called = true; });
  env.fastForwardBy(1.0);

  EXPECT_FALSE(called) << "the completion is not called";
  EXPECT_EQ(a->presentedViewController(), b);
  EXPECT_EQ(c->presentingViewController(), nullptr);
  EXPECT_FALSE(c->isViewLoaded());
  EXPECT_TRUE(journal->lines.empty());
  EXPECT_TRUE(env.log().lines().empty()) << "nothing is logged";

  // A controller that is already presented cannot be presented again elsewhere.
  b->present(b, false);
  c->present(b, false);
  EXPECT_EQ(b->presentingViewController(), a);
  EXPECT_EQ(c->presentedViewController(), nullptr);
}

TEST_F(PresentationTest, AScreenInsideAContainerPresentsThroughTheContainer) {
  auto child = make("Child");
  auto nav = std::make_shared<ui::NavigationController>(child);
  showRoot(nav);

  auto sheet = make("Sheet", ModalPresentationStyle::PageSheet);
  // A screen inside a stack presents through the stack: the sheet's presenter is nav, yet child
  // also reports the sheet as presented.
  child->present(sheet, true);
  EXPECT_EQ(sheet->presentingViewController(), nav);
  EXPECT_EQ(nav->presentedViewController(), sheet);
  EXPECT_EQ(child->presentedViewController(), sheet);
  EXPECT_EQ(nav->visibleViewController(), sheet);
  EXPECT_EQ(sheet->presentationContext(), sheet);

  // The container already presents, so its screens cannot present either.
  bool called = false;
  // Because nav already presents the sheet, both the stack and its child are refused and neither
  // completion runs.
  nav->present(make("Other"), false, [&] { called = true; });
  child->present(make("Other2"), false, [&] { called = true; });
  env.runUntilIdle();
  EXPECT_FALSE(called);
  EXPECT_EQ(nav->presentedViewController(), sheet);
}

TEST_F(PresentationTest, DismissTakesWhatAControllerPresentsElseTheControllerItself) {
  auto a = showRoot(make("A"));
  auto b = make("B");
  auto c = make("C");
  a->present(b, false);
  env.runUntilIdle();
  b->present(c, false);
  env.runUntilIdle();
  journal->clear();

  // B presents C: dismissing B takes C away and leaves B.
  int completions = 0;
  // b presents c, so dismissing b takes c away instead: b's link to c is cleared at once, while c
  // stays "being dismissed" until the transition ends.
  b->dismiss(true, [&] { ++completions; });
  EXPECT_EQ(b->presentedViewController(), nullptr);
  EXPECT_FALSE(c->isPresented());
  EXPECT_TRUE(c->isBeingDismissed());
  EXPECT_EQ(a->presentedViewController(), b);
  EXPECT_EQ(journal->lines, (Lines{"C.viewWillDisappear(a)", "B.viewWillAppear(a)", "B.viewDidLayoutSubviews"}));
  finishTransition();
  EXPECT_EQ(completions, 1);
  // Only once the transition ends is c's presenter link cleared and its view taken out of the
  // window.
  EXPECT_EQ(c->presentingViewController(), nullptr);
  EXPECT_EQ(c->view()->superview(), nullptr);

  // B presents nothing now: dismissing B takes B itself.
  b->dismiss(false, [&] { ++completions; });
  // With nothing presented, b dismisses itself; a's link is cleared at once, and the completion
  // waits for the idle run.
  EXPECT_EQ(a->presentedViewController(), nullptr);
  env.runUntilIdle();
  EXPECT_EQ(completions, 2);

  // Nothing presented and not presented: nothing happens, the completion is not called.
  journal->clear();
  // Neither call has anything to dismiss, so neither one logs anything or calls its completion.
  a->dismiss(true, [&] { ++completions; });
  b->dismiss(true, [&] { ++completions; });
  env.fastForwardBy(1.0);
  EXPECT_EQ(completions, 2);
  EXPECT_TRUE(journal->lines.empty());
}

TEST_F(PresentationTest, DismissingFromTheBottomTakesTheWholeStackAndOnlyVisibleScreensAreTold) {
  auto a = showRoot(make("A"));
  auto b = make("B");
  auto c = make("C");
  a->present(b, false);
  env.runUntilIdle();
  b->present(c, false);
  env.runUntilIdle();
  journal->clear();

  // Dismissing from the bottom removes both b and c. b, hidden under the full-screen c, gets no
  // calls.
  a->dismiss(false);
  env.runUntilIdle();
  // B was covered by the full-screen C, so only C leaves visibly and A comes back.
  EXPECT_EQ(journal->lines, (Lines{"C.viewWillDisappear", "A.viewWillAppear", "A.viewDidLayoutSubviews",
                                   "C.viewDidDisappear", "A.viewDidAppear"}));
  EXPECT_EQ(a->presentedViewController(), nullptr);
  EXPECT_FALSE(b->isPresented());
  EXPECT_FALSE(c->isPresented());
}

TEST_F(PresentationTest, FullScreenDismissalCallsThePresentersViewWillAppearAndARefreshMakesItTwice) {
  auto a = showRoot(make("A"));
  auto cover = std::make_shared<RefreshingPresenterVC>("Cover", journal);
  cover->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
  a->present(cover, true);
  finishTransition();
  journal->clear();

  // A gets viewWillAppear twice: once from Cover's override, made inside Cover.viewWillDisappear,
  // and once from the framework before the layout.
  cover->dismiss(true);
  EXPECT_EQ(journal->lines, (Lines{"Cover.viewWillDisappear(a)", "A.viewWillAppear(a)", "A.viewWillAppear(a)",
                                   "A.viewDidLayoutSubviews"}));
  finishTransition();
  EXPECT_EQ(Lines(journal->lines.end() - 2, journal->lines.end()),
            (Lines{"Cover.viewDidDisappear(a)", "A.viewDidAppear(a)"}));
}

TEST_F(PresentationTest, TheScreenUnderAContainerHearsTheUncoveringOnce) {
  auto splash = make("Splash");
  auto nav = std::make_shared<ui::NavigationController>(splash);
  showRoot(nav);
  auto cover = std::make_shared<RefreshingPresenterVC>("Cover", journal);
  cover->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
  splash->present(cover, true);
  finishTransition();
  // A full-screen cover leaves the screen under the stack in the Disappeared state.
  EXPECT_EQ(splash->appearanceState(), ui::ViewController::AppearanceState::Disappeared);
  journal->clear();

  // Splash presented through nav, so the cover's presenter is nav and the override's extra call
  // goes to the stack; Splash still logs exactly one viewWillAppear and one viewDidAppear.
  cover->dismiss(true);
  finishTransition();
  EXPECT_EQ(std::count(journal->lines.begin(), journal->lines.end(), "Splash.viewWillAppear(a)"), 1);
  EXPECT_EQ(std::count(journal->lines.begin(), journal->lines.end(), "Splash.viewDidAppear(a)"), 1);
  EXPECT_EQ(splash->appearanceState(), ui::ViewController::AppearanceState::Appeared);
}

TEST_F(PresentationTest, APresentRightAfterAnAnimatedDismissalIsShown) {
  auto picker = showRoot(make("Picker"));
  auto system = make("SystemPicker", ModalPresentationStyle::PageSheet);
  picker->present(system, true);
  finishTransition();

  // The animated dismissal is still running when the next present comes; the present is taken at
  // once, and after the transition only the new view remains in the window.
  picker->dismiss(true);
  auto tool = make("Tool");
  bool shown = false;
  picker->present(tool, false, [&] { shown = true; });
  EXPECT_EQ(picker->presentedViewController(), tool);
  finishTransition();
  EXPECT_TRUE(shown);
  EXPECT_EQ(system->view()->superview(), nullptr);
  EXPECT_EQ(tool->view()->superview(), window);
}

TEST_F(PresentationTest, PageSheetTakesItsCustomDetentHeightAndGrabber) {
  auto home = showRoot(make("Home"));
  auto sheetVC = make("Download", ModalPresentationStyle::PageSheet);
  auto sheet = sheetVC->sheetPresentationController();
  ASSERT_NE(sheet, nullptr);
  // The test expects a screen 844 high, so this gives 844 / 1.7 = 496.47 for the custom detent.
  double height = ui::Screen::main().bounds().height() / 1.7;
  sheet->setDetents({ui::SheetDetent::custom("height", [height](double) { return std::optional<double>(height); })});
  sheet->setPrefersGrabberVisible(true);
  home->present(sheetVC, true);

  EXPECT_NEAR(sheetVC->view()->frame().height(), 496.47, 0.01);
  // The sheet sits on the bottom edge, so its top is 844 - 496.47 = 347.53.
  EXPECT_NEAR(sheetVC->view()->frame().minY(), 844 - 496.47, 0.01);
  EXPECT_TRUE(sheetVC->sheetPresentationController()->prefersGrabberVisible());

  // A full-screen controller has no sheet presentation controller.
  EXPECT_EQ(make("Full", ModalPresentationStyle::FullScreen)->sheetPresentationController(), nullptr);
  // A medium detent resolves to half the largest height, so 700 gives 350, while a custom 900 is
  // capped at 700.
  EXPECT_DOUBLE_EQ(*ui::SheetDetent::medium().resolvedHeight(700), 350);
  EXPECT_DOUBLE_EQ(*ui::SheetDetent::custom(900).resolvedHeight(700), 700) << "capped at the largest height";
}

TEST_F(PresentationTest, ADismissedScreenIsReleasedOnceItsTransitionEnds) {
  auto a = showRoot(make("A"));
  bool gone = false;
  {
    // b is created inside the block, so after the block only the presentation holds it.
    auto b = make("B");
    b->addDeinitObserver([&] { gone = true; });
    a->present(b, true);
  }
  finishTransition();
  // During the animated dismissal b is still alive; it is released only once the transition ends.
  a->dismiss(true);
  EXPECT_FALSE(gone) << "kept for the transition";
  finishTransition();
  EXPECT_TRUE(gone);
}

}  // namespace
