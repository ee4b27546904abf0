// Windows, root switches, the application main, URLs, storyboards and the hierarchy helpers.
#include <gtest/gtest.h>

#include "platform/core/module_state.h"
#include "platform/core/notification_center.h"
#include "platform/foundation/settings.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/controller_hierarchy.h"
#include "platform/ui/device.h"
#include "platform/ui/layer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "recording_controller.h"

namespace {

using ui::ModalPresentationStyle;
using uitest::Journal;
using uitest::RecordingVC;
using Lines = std::vector<std::string>;

// Each test gets a fresh environment and one shared Journal. Every controller made through make()
// writes its life-cycle calls there in order, and the tests compare them as lists of lines.
class ApplicationTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();

  // Style defaults to FullScreen; the switch test gives its sheet PageSheet.
  std::shared_ptr<RecordingVC> make(const std::string& name,
                                    ModalPresentationStyle style = ModalPresentationStyle::FullScreen) {
    auto vc = std::make_shared<RecordingVC>(name, journal);
    vc->setModalPresentationStyle(style);
    return vc;
  }
};

// --- Root switches ----------------------------------------------------------------------------------

TEST_F(ApplicationTest, ARootSwitchDropsThePresentedControllersWithoutCalls) {
  auto window = ui::Window::make();
  auto oldRoot = make("Old");
  window->setRootViewController(oldRoot);
  window->makeKeyAndVisible();
  auto cover = make("Cover");
  auto sheet = make("Sheet", ModalPresentationStyle::PageSheet);
  // The cover is presented without animation and the loop drained, so it is fully shown before the
  // sheet starts.
  oldRoot->present(cover, false);
  env.runUntilIdle();
  cover->present(sheet, true);  // still in its transition at the switch
  // Only calls made after this point are checked.
  journal->clear();

  // A 0.5-second fade is added to the window's layer before the switch, and the check on
  // addedTransitions shows the switch keeps it.
  window->layer()->add(ui::Transition{ui::Transition::Type::Fade, std::nullopt, 0.5}, ui::kCATransition);
  auto newRoot = make("New");
  window->setRootViewController(newRoot);

  // The covered old root and the dropped screens hear nothing; the new root appears.
  EXPECT_EQ(journal->lines, (Lines{"New.viewDidLoad", "New.viewWillAppear", "New.viewDidLayoutSubviews"}));
  EXPECT_EQ(oldRoot->presentedViewController(), nullptr);
  EXPECT_EQ(cover->presentingViewController(), nullptr);
  EXPECT_FALSE(cover->isPresented());
  EXPECT_FALSE(sheet->isPresented());
  EXPECT_EQ(cover->view()->superview(), nullptr);
  EXPECT_EQ(sheet->view()->superview(), nullptr);
  // The old root is detached from the window even though it got no disappearance calls.
  EXPECT_EQ(oldRoot->window(), nullptr);
  EXPECT_EQ(newRoot->window(), window);
  ASSERT_EQ(window->layer()->addedTransitions().size(), 1u);
  EXPECT_EQ(window->layer()->addedTransitions()[0].duration, 0.5);

  // One second covers the 0.5-second fade. After it, the new root has viewDidAppear, and still no
  // Cover or Sheet line appears.
  env.fastForwardBy(1.0);
  EXPECT_EQ(journal->lines.back(), "New.viewDidAppear");
  EXPECT_EQ(std::count_if(journal->lines.begin(), journal->lines.end(),
                          [](auto& l) { return l.rfind("Cover.", 0) == 0 || l.rfind("Sheet.", 0) == 0; }),
            0);

  // A visible old root leaves with its disappearance calls.
  journal->clear();
  window->setRootViewController(make("Third"));
  // Only the first two lines are compared, because the new controller's own calls follow them.
  EXPECT_EQ(Lines(journal->lines.begin(), journal->lines.begin() + 2),
            (Lines{"New.viewWillDisappear", "New.viewDidDisappear"}));
}

TEST_F(ApplicationTest, WindowsAreListedInOrderWithOneKeyWindow) {
  auto first = ui::Window::make();
  auto second = ui::Window::make();
  auto& app = ui::Application::shared();
  // Windows are listed in creation order before any is made visible, and no key window exists yet.
  EXPECT_EQ(app.windows(), (std::vector<std::shared_ptr<ui::Window>>{first, second}));
  EXPECT_EQ(app.keyWindow(), nullptr);
  second->makeKeyAndVisible();
  // Making first key after second takes the key role from second, so only one window is key at a
  // time.
  first->makeKeyAndVisible();
  EXPECT_TRUE(first->isKeyWindow());
  EXPECT_FALSE(second->isKeyWindow());
  EXPECT_EQ(app.connectedScenes().front()->keyWindow(), first);
  // Releasing the test's last reference removes the window from the list, so the list does not
  // keep windows alive.
  second.reset();
  EXPECT_EQ(app.windows().size(), 1u) << "a released window leaves the list";
}

TEST_F(ApplicationTest, TheFrontWindowIsTheVisibleOneOfTheHighestLevelThenTheKeyOne) {
  auto& app = ui::Application::shared();
  auto first = ui::Window::make();
  auto second = ui::Window::make();
  auto above = ui::Window::make();
  // One level above the status bar places this window above the other two whatever their key
  // state.
  above->setWindowLevel(ui::kWindowLevelStatusBar + 1);
  EXPECT_EQ(app.frontWindow(), nullptr) << "no window is visible yet";
  second->makeKeyAndVisible();
  first->makeKeyAndVisible();
  EXPECT_EQ(app.frontWindow(), first) << "among equals, the key window";
  above->makeKeyAndVisible();
  // first is made key again, yet above stays in front, because level is compared before key state.
  first->makeKey();
  EXPECT_EQ(app.frontWindow(), above) << "a higher level shows above the key window";
  // Once hidden, the high window no longer counts, and the key window is in front again.
  above->setHidden(true);
  EXPECT_EQ(app.frontWindow(), first);
}

// --- Application main --------------------------------------------------------------------------------

class LaunchRecorder : public ui::ApplicationDelegate {
 public:
  // The delegate is built by a factory with no arguments, so the journal is passed through this
  // static. The test sets it before launch and resets it at the end.
  static inline std::shared_ptr<Journal> journal;

  // Records the root's class name, whether its view is loaded and whether any window is key. The
  // expected line shows the root is already set, its view not yet loaded and no window key.
  bool didFinishLaunchingWithOptions(ui::Application& app, const ui::LaunchOptions&) override {
    auto root = window() ? window()->rootViewController() : nullptr;
    journal->add(std::string("didFinishLaunching root=") + (root ? root->className() : "none") +
                 " loaded=" + (root && root->isViewLoaded() ? "1" : "0") +
                 " key=" + (app.keyWindow() ? "1" : "0"));
    return true;
  }
  void applicationDidBecomeActive(ui::Application& app) override {
    // key=1 only when the key window is this delegate's own window.
    journal->add(std::string("didBecomeActive key=") + (app.keyWindow() == window() ? "1" : "0"));
  }
};

TEST_F(ApplicationTest, ApplicationMainSetsTheRootBeforeLaunchingAndMakesItKeyAfter) {
  LaunchRecorder::journal = journal;
  // launchApplication finds the delegate by the class name given to it.
  ui::Application::registerDelegateClass("LaunchRecorder", [] { return std::make_shared<LaunchRecorder>(); });
  ui::Storyboard::registerScene("Main", "Start", [this](ui::Storyboard&) { return make("Start"); });
  ui::Storyboard::setInitialScene("Main", "Start");

  // A return of 0 means the launch succeeded. Launch and activation both happen before it returns,
  // so every expected line is present except viewDidAppear.
  EXPECT_EQ(ui::launchApplication(0, nullptr, std::nullopt, "LaunchRecorder"), 0);
  EXPECT_EQ(journal->lines, (Lines{"didFinishLaunching root=Start loaded=0 key=0", "Start.viewDidLoad",
                                   "Start.viewWillAppear", "Start.viewDidLayoutSubviews", "didBecomeActive key=1"}));
  auto& app = ui::Application::shared();
  EXPECT_EQ(app.applicationState(), ui::Application::State::Active);
  ASSERT_EQ(app.windows().size(), 1u);
  EXPECT_EQ(app.windows().front(), app.delegate()->window());
  EXPECT_EQ(app.keyWindow()->rootViewController()->storyboard()->name(), "Main");

  // viewDidAppear arrives only once the loop is drained.
  env.runUntilIdle();
  EXPECT_EQ(journal->lines.back(), "Start.viewDidAppear");

  // The console's activation trigger reaches the delegate again.
  app.enterBackground();
  app.enterForeground();
  EXPECT_EQ(journal->lines.back(), "didBecomeActive key=1");
  // These registrations are global, so the storyboard and the static journal are cleared for later
  // tests.
  ui::Storyboard::unregisterStoryboard("Main");
  LaunchRecorder::journal.reset();
}

// Tells the journal each life-cycle call and notification, in the order they come.
class LifeCycleRecorder : public ui::ApplicationDelegate {
 public:
  explicit LifeCycleRecorder(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
  void applicationDidBecomeActive(ui::Application&) override { journal_->add("didBecomeActive"); }
  void applicationWillResignActive(ui::Application&) override { journal_->add("willResignActive"); }
  void applicationDidEnterBackground(ui::Application&) override { journal_->add("didEnterBackground"); }
  void applicationWillEnterForeground(ui::Application&) override { journal_->add("willEnterForeground"); }

 private:
  std::shared_ptr<Journal> journal_;
};

TEST_F(ApplicationTest, LifeCycleStepsComeInThePhonesOrderEachWithItsNotification) {
  auto& app = ui::Application::shared();
  app.setDelegate(std::make_shared<LifeCycleRecorder>(journal));
  for (const char* name : {ui::kApplicationWillResignActiveNotification, ui::kApplicationDidEnterBackgroundNotification,
                           ui::kApplicationWillEnterForegroundNotification, ui::kApplicationDidBecomeActiveNotification}) {
    // Observers for the four notifications interleave each post with the delegate calls. The
    // expected lists put each post right after its delegate call.
    core::NotificationCenter::defaultCenter().addObserver(
        name, [this](const core::Notification& note) { journal->add("posted " + note.name); });
  }
  // The app is made active and the journal cleared, so the checks start from Active with nothing
  // recorded.
  app.becomeActive();
  journal->clear();

  // A system alert: inactive while it shows, active again when answered.
  app.resignActive();
  EXPECT_EQ(app.applicationState(), ui::Application::State::Inactive);
  app.resignActive();  // already inactive: nothing
  app.becomeActive();
  EXPECT_EQ(journal->lines, (Lines{"willResignActive", "posted UIApplicationWillResignActiveNotification",
                                   "didBecomeActive", "posted UIApplicationDidBecomeActiveNotification"}));
  journal->clear();

  // From Active, entering the background passes through resign-active first. Coming back passes
  // through will-enter-foreground to become active, eight lines in all.
  app.enterBackground();
  EXPECT_EQ(app.applicationState(), ui::Application::State::Background);
  app.enterBackground();  // already there: nothing
  app.enterForeground();
  EXPECT_EQ(app.applicationState(), ui::Application::State::Active);
  EXPECT_EQ(journal->lines, (Lines{"willResignActive", "posted UIApplicationWillResignActiveNotification",
                                   "didEnterBackground", "posted UIApplicationDidEnterBackgroundNotification",
                                   "willEnterForeground", "posted UIApplicationWillEnterForegroundNotification",
                                   "didBecomeActive", "posted UIApplicationDidBecomeActiveNotification"}));
}

TEST_F(ApplicationTest, ApplicationMainRefusesUnknownClasses) {
  // A return of 1 means the launch failed, and the log names the class that was not found.
  EXPECT_EQ(ui::launchApplication(0, nullptr, std::nullopt, "NoSuchDelegate"), 1);
  EXPECT_TRUE(env.log().contains("No class named NoSuchDelegate is loaded."));
  // Giving an application class name as well does not change the failure, and no window is left
  // behind.
  EXPECT_EQ(ui::launchApplication(0, nullptr, std::string("MyApplication"), "NoSuchDelegate"), 1);
  EXPECT_TRUE(ui::Application::shared().windows().empty());
}

// --- URLs -------------------------------------------------------------------------------------------

TEST_F(ApplicationTest, OpeningAURLIsRecordedAndAnsweredOnALaterTurn) {
  struct Case {
    const char* url;
    bool accepted;
  };
  auto& app = ui::Application::shared();
  std::vector<std::string> seen;
  app.addOpenURLObserver([&](const ui::OpenedURL& opened) { seen.push_back(opened.url); });
  // Four of the URLs are accepted by default and two are refused. setCanOpenScheme below adds ftp
  // afterwards.
  for (auto c : {Case{"https://example.com/page", true}, Case{"itms-apps://apps.example.com/app/123", true},
                 Case{ui::Application::openSettingsURLString, true}, Case{"mailto:someone@example.com", true},
                 Case{"ftp://example.com/file", false}, Case{"javascript:alert(1)", false}}) {
    auto url = foundation::URL::fromString(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(app.canOpenURL(*url), c.accepted) << c.url;
    std::optional<bool> answer;
    // The completion is queued for a later turn, so it has not run when open() returns;
    // runUntilIdle delivers it.
    app.open(*url, {}, [&](bool ok) { answer = ok; });
    EXPECT_FALSE(answer) << "never inside open()";
    env.runUntilIdle();
    EXPECT_EQ(answer, c.accepted) << c.url;
    // Refused URLs are recorded too. Every open, accepted or not, is appended to openedURLs and
    // reaches the observer, six in all.
    EXPECT_EQ(app.openedURLs().back().url, c.url);
  }
  EXPECT_EQ(seen.size(), 6u);
  app.setCanOpenScheme("ftp", true);
  // Scheme matching ignores case, so FTP matches the ftp enabled just above.
  EXPECT_TRUE(app.canOpenURL(*foundation::URL::fromString("FTP://example.com")));
}

// --- Storyboards and nibs -------------------------------------------------------------------------------

class CardOwner : public ui::ViewController {
 public:
  // Set by the CardNib builder when the owner is a CardOwner. view() returning it shows that the
  // nib's root became the controller's view.
  std::shared_ptr<ui::View> view_card;
};

class WakingView : public ui::View {
 public:
  int wakes = 0;
  // Counts awakeFromNib calls so the test can check that each view from the nib is woken once.
  void awakeFromNib() override { ++wakes; }
};

TEST_F(ApplicationTest, StoryboardScenesAndNibsBuildTheirControllersAndOutlets) {
  ui::Storyboard::registerScene("Test", "Child", [](ui::Storyboard&) {
    auto vc = std::make_shared<ui::ViewController>();
    vc->setViewBuilder([](ui::ViewController&) {
      auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 844));
      auto button = std::make_shared<ui::View>(ui::Rect(10, 10, 100, 40));
      // This outlet name is what findView looks up below.
      button->setOutletName("btn_go");
      root->addSubview(button);
      return root;
    });
    return vc;
  });
  ui::Storyboard::registerScene("Test", "Nav", [](ui::Storyboard& board) {
    // The Nav scene builds its child through the same storyboard, so the child's storyboard() is
    // also Test.
    return std::make_shared<ui::NavigationController>(board.instantiateViewController("Child"));
  });
  ui::Storyboard::setInitialScene("Test", "Nav");

  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(
      ui::Storyboard::named("Test")->instantiateInitialViewController());
  ASSERT_NE(nav, nullptr);
  EXPECT_EQ(nav->storyboard()->name(), "Test");
  auto child = nav->topViewController();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->storyboard()->name(), "Test");
  EXPECT_NE(ui::findView(child, "btn_go"), nullptr);

  // An unknown identifier gives null and a log line. An unknown storyboard name gives an object
  // whose initial controller is null.
  EXPECT_EQ(ui::Storyboard::named("Test")->instantiateViewController("Missing"), nullptr);
  EXPECT_TRUE(env.log().contains("doesn't contain a view controller with identifier 'Missing'"));
  EXPECT_EQ(ui::Storyboard::named("Nowhere")->instantiateInitialViewController(), nullptr);

  std::vector<std::shared_ptr<WakingView>> made;
  ui::Nib::registerNib("CardNib", [&made](ui::ViewController* owner) {
    auto card = std::make_shared<WakingView>();
    auto inner = std::make_shared<WakingView>();
    card->addSubview(inner);
    // made is overwritten on every load, which is why the wake counts are checked before the
    // second load below.
    made = {card, inner};
    if (auto* o = dynamic_cast<CardOwner*>(owner)) o->view_card = card;
    return std::static_pointer_cast<ui::View>(card);
  });
  auto owner = std::make_shared<CardOwner>();
  owner->setNibName("CardNib");
  EXPECT_EQ(owner->view(), owner->view_card);
  EXPECT_EQ(made[0]->wakes, 1);
  EXPECT_EQ(made[1]->wakes, 1);
  EXPECT_NE(ui::Nib::load("CardNib"), owner->view()) << "every load is a fresh copy";
  EXPECT_EQ(ui::Nib::load("NoNib"), nullptr);

  // Registrations are global, so both are removed for later tests.
  ui::Storyboard::unregisterStoryboard("Test");
  ui::Nib::unregisterNib("CardNib");
}

TEST_F(ApplicationTest, TopMostControllerFollowsTabsStacksAndPresentations) {
  auto window = ui::Window::make();
  auto tabs = std::make_shared<ui::TabBarController>();
  auto home = make("Home");
  auto nav = std::make_shared<ui::NavigationController>(home);
  tabs->setViewControllers({make("First"), nav});
  // Index 1 selects the navigation stack, so the walk goes through tabs, nav, its top controller,
  // then what that controller presents.
  tabs->setSelectedIndex(1);
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  auto pushed = make("Pushed");
  nav->pushViewController(pushed, false);
  auto alert = std::make_shared<ui::AlertController>("A", std::nullopt, ui::AlertController::Style::Alert);
  pushed->present(alert, false);

  EXPECT_EQ(ui::topMostViewController(tabs), alert);
  EXPECT_EQ(ui::topMostViewController(), alert);
  // An explicit null gives null, unlike the call with no argument just above.
  EXPECT_EQ(ui::topMostViewController(nullptr), nullptr);
  EXPECT_EQ(ui::describeControllerPath(tabs), "UITabBarController > UINavigationController > Pushed > UIAlertController");
  // For pushed, the chain is the root tab controller followed by the alert that pushed presented.
  EXPECT_EQ(ui::presentationChain(pushed), (std::vector<std::shared_ptr<ui::ViewController>>{tabs, alert}));

  auto empty = std::make_shared<ui::TabBarController>();
  // A tab controller with no tabs is its own top-most controller.
  EXPECT_EQ(ui::topMostViewController(empty), empty);
}

// --- Device and screen ---------------------------------------------------------------------------------

TEST_F(ApplicationTest, ScreenAndDeviceFollowTheirSettings) {
  auto& screen = ui::Screen::main();
  EXPECT_EQ(screen.bounds(), ui::Rect(0, 0, 390, 844));
  // The default profile is 390 x 844 with a top inset of 47. The profile set below gives 375 x 667
  // with 20.
  EXPECT_EQ(ui::Window::make()->safeAreaInsets().top, 47);
  screen.setProfile(ui::ScreenProfile::noNotch());
  EXPECT_EQ(screen.bounds(), ui::Rect(0, 0, 375, 667));
  // A window made after the profile change takes the new bounds as its frame.
  auto window = ui::Window::make();
  EXPECT_EQ(window->frame(), ui::Rect(0, 0, 375, 667));
  EXPECT_EQ(window->safeAreaInsets().top, 20);

  auto& device = ui::Device::current();
  EXPECT_EQ(device.model(), "iPhone");
  EXPECT_EQ(device.userInterfaceIdiom(), ui::UserInterfaceIdiom::Phone);
  // The settings override changes the model that device reports, and the idiom follows the model.
  foundation::Settings::shared().setOverride("device_model", std::string("iPad"));
  EXPECT_EQ(device.model(), "iPad");
  EXPECT_EQ(device.userInterfaceIdiom(), ui::UserInterfaceIdiom::Pad);
  device.setModel("iPhone");
  EXPECT_EQ(device.model(), "iPhone");

  // The reset hooks bring the screen back to its default profile, so the next test starts from 390
  // x 844.
  core::runResetHooks();
  EXPECT_EQ(screen.bounds(), ui::Rect(0, 0, 390, 844));
}

}  // namespace
