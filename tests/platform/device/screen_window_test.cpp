// The live window, on SDL's off-screen driver: events pushed into SDL reach the app as a finger and
// a keyboard would.
#include "platform/device/screen_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/device/console_output.h"
#include "platform/device/screen_snapshot.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "platform/web/scripted_engine.h"
#include "platform/web/web_view.h"

namespace device {
namespace {

// Queues a left-button press and release at the same window point; nothing handles them until the
// live window drains SDL's queue, so clicks pushed before start() still arrive once it runs.
void pushClick(int x, int y) {
  for (auto type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    // Zero-filled so that the fields left unset here, such as the timestamp, are 0 rather than
    // leftover stack bytes.
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
}

// `root` shown in a key window and settled, with the live window open over it (not yet started).
struct LiveScreen {
  // Keeps the key window, and with it the shown root, alive as long as the fixture.
  std::shared_ptr<ui::Window> window;
  std::ostringstream out;
  // Built from out, so out must be declared above it: members are constructed in declaration
  // order.
  ConsoleOutput output{out};
  // Declared last, so it is destroyed first, before the output it writes to.
  std::unique_ptr<ScreenWindow> live;

  LiveScreen(::testing::TaskEnvironment& env, const std::shared_ptr<ui::ViewController>& root) {
    window = ui::Window::make();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // Settles loading and layout so the live window opens over a finished screen.
    env.runUntilIdle();
    std::string why;
    // On failure open returns null and explains in why; the tests check live with ASSERT_TRUE
    // before using it.
    live = ScreenWindow::open(output, why);
    EXPECT_TRUE(live) << why;
  }
};

// Unsetting all three variables leaves SDL with no display to find and no driver forced, so open
// must fail and put a reason containing "no display" into why.
TEST(ScreenWindowTest, WithoutADisplayItSaysWhyAndOpensNothing) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) ::unsetenv(name);
  std::ostringstream out;
  ConsoleOutput output(out);
  std::string why;
  EXPECT_FALSE(ScreenWindow::open(output, why));
  EXPECT_NE(why.find("no display"), std::string::npos) << why;
}

// Every live test sets the dummy video driver, which lets SDL open a window with no display, and
// unsets it again at the end.
TEST(ScreenWindowTest, AClickTapsThroughTheHitTestAndTypingGoesToTheFocusedField) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::testing::TaskEnvironment env;
  int taps = 0;
  std::shared_ptr<ui::TextField> field;
  auto screen = std::make_shared<ui::ViewController>();
  screen->setViewBuilder([&](ui::ViewController&) {
    auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 844));
    auto button = std::make_shared<ui::Button>(ui::Rect(20, 700, 200, 50));
    button->setTitle("Next", ui::ControlStates::kNormal);
    button->addAction([&](ui::Control&) { ++taps; }, ui::ControlEvent::kTouchUpInside);
    root->addSubview(button);
    field = std::make_shared<ui::TextField>(ui::Rect(20, 100, 300, 40));
    root->addSubview(field);
    return root;
  });
  LiveScreen shown(env, screen);
  auto& live = shown.live;
  ASSERT_TRUE(live);
  // x=300 lies past the button's 20..220 span, while (100,720) is inside 20..220 by 700..750; taps
  // is 1 right after start(), so start handles already-queued events before it returns.
  pushClick(300, 720);  // beside the button: nothing
  pushClick(100, 720);
  live->start();
  EXPECT_EQ(taps, 1);

  // (100,120) lies inside the field's 20..320 by 100..140 frame.
  pushClick(100, 120);  // focuses the field
  // After start(), events are only handled as the task environment's clock moves, hence the short
  // fast-forwards.
  env.fastForwardBy(0.05);
  ASSERT_TRUE(field->isEditing());
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // "hi" plus its terminator fits easily in SDL's fixed text buffer.
  std::strcpy(text.text.text, "hi");
  SDL_PushEvent(&text);
  env.fastForwardBy(0.05);
  EXPECT_EQ(field->text(), "hi");
  // Closes the window here, while the dummy driver is still set.
  live.reset();
  ::unsetenv("SDL_VIDEODRIVER");
}

// A click on a tab bar item selects its tab; a click on an alert's button is a tap on that action.
TEST(ScreenWindowTest, AClickOnATabItemOrAnAlertButtonActsAsTheFingersTap) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::testing::TaskEnvironment env;
  auto tabs = std::make_shared<ui::TabBarController>();
  auto first = std::make_shared<ui::ViewController>();
  auto second = std::make_shared<ui::ViewController>();
  first->setTabBarItem(std::make_shared<ui::TabBarItem>(std::string("Home"), nullptr, nullptr));
  second->setTabBarItem(std::make_shared<ui::TabBarItem>(std::string("Settings"), nullptr, nullptr));
  tabs->setViewControllers({first, second});
  LiveScreen shown(env, tabs);
  auto& live = shown.live;
  ASSERT_TRUE(live);
  live->start();
  // The tab bar's bounds in the coordinates the clicks use.
  const ui::Rect bar = tabs->tabBar()->convert(tabs->tabBar()->bounds(), nullptr);
  // 40 points in from the bar's right end, at half its height, falls in the last of the two items,
  // "Settings", so the selection becomes index 1.
  pushClick(static_cast<int>(bar.maxX() - 40), static_cast<int>(bar.midY()));
  env.fastForwardBy(0.05);
  EXPECT_EQ(tabs->selectedIndex(), 1);

  // Shared and captured by copy, so each action's closure and the test see the same string.
  auto chosen = std::make_shared<std::string>();
  auto alert = std::make_shared<ui::AlertController>("Delete?", std::nullopt, ui::AlertController::Style::Alert);
  for (const char* title : {"Cancel", "OK"})
    alert->addAction(std::make_shared<ui::AlertAction>(title, ui::AlertAction::Style::Default,
                                                       [chosen, title](ui::AlertAction&) { *chosen = title; }));
  second->present(alert, false);
  env.runUntilIdle();
  ASSERT_TRUE(alertShown());
  // A point well outside the alert's panel: the alert takes the touch, so neither the screen below
  // nor any action reacts.
  pushClick(20, 20);  // outside the panel: the alert keeps the touch, nothing happens
  env.fastForwardBy(0.05);
  EXPECT_TRUE(alertShown());
  // The right half of the panel's bottom row is "OK".
  int y = static_cast<int>(bar.midY());
  while (y > 0 && alertActionAt({255, static_cast<double>(y)}) != "OK") --y;
  ASSERT_GT(y, 0);
  pushClick(255, y);
  env.fastForwardBy(0.5);
  EXPECT_EQ(*chosen, "OK");
  live.reset();
  ::unsetenv("SDL_VIDEODRIVER");
}

// An unchanged screen is not drawn again, however long the window stays open; a change is.
TEST(ScreenWindowTest, TheScreenIsDrawnAgainOnlyWhenItsPictureChanged) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::testing::TaskEnvironment env;
  // Captured by the builder so the test can change the label after the screen is shown.
  auto label = std::make_shared<ui::Label>(ui::Rect(20, 100, 200, 30));
  auto screen = std::make_shared<ui::ViewController>();
  screen->setViewBuilder([label](ui::ViewController&) {
    auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 844));
    label->setText("One");
    root->addSubview(label);
    return root;
  });
  LiveScreen shown(env, screen);
  auto& live = shown.live;
  ASSERT_TRUE(live);
  live->start();
  env.fastForwardBy(2);
  // By now the first picture has been drawn; it is the baseline for counting redraws.
  const size_t first = live->framesDrawn();
  EXPECT_GE(first, 1u);
  // Five idle seconds must add no frames.
  env.fastForwardBy(5);
  EXPECT_EQ(live->framesDrawn(), first);
  // A new text and then a new colour each change the picture, so each adds exactly one frame.
  label->setText("Two");
  env.fastForwardBy(0.1);
  EXPECT_EQ(live->framesDrawn(), first + 1);
  label->setTextColor(ui::Color::red());
  env.fastForwardBy(0.1);
  EXPECT_EQ(live->framesDrawn(), first + 2);
  live.reset();
  ::unsetenv("SDL_VIDEODRIVER");
}

// While a view animates the window draws at the display's rate, then rests once it has ended.
TEST(ScreenWindowTest, AnAnimationIsDrawnEveryFrameAndThenTheWindowRests) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::testing::TaskEnvironment env;
  auto card = std::make_shared<ui::View>(ui::Rect(0, 100, 100, 100));
  auto screen = std::make_shared<ui::ViewController>();
  screen->setViewBuilder([card](ui::ViewController&) {
    auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 844));
    card->setBackgroundColor(ui::Color::red());
    root->addSubview(card);
    return root;
  });
  LiveScreen shown(env, screen);
  auto& live = shown.live;
  ASSERT_TRUE(live);
  live->start();
  env.fastForwardBy(2);
  const size_t still = live->framesDrawn();
  // A one-second move that changes the picture on every frame.
  ui::View::animate(1.0, [&] { card->setFrame(ui::Rect(290, 100, 100, 100)); });
  env.fastForwardBy(1.0);
  const size_t moving = live->framesDrawn() - still;
  // At 60 frames a second a one-second animation gives about 60 frames; the 55..62 range allows
  // for timing at its two ends.
  EXPECT_GE(moving, 55u);  // 60 a second
  EXPECT_LE(moving, 62u);
  // The extra 0.1 s lets the frame with the card at rest be drawn before the baseline is read.
  env.fastForwardBy(0.1);  // the end picture
  const size_t rested = live->framesDrawn();
  env.fastForwardBy(5);
  EXPECT_EQ(live->framesDrawn(), rested);
  live.reset();
  ::unsetenv("SDL_VIDEODRIVER");
}

// Over a web page that takes touches, a click taps it, a drag swipes it, typing and return go to
// its focused element and the wheel scrolls it, all in the page's own points.
TEST(ScreenWindowTest, ClicksDragsTypingAndTheWheelOverAWebPageGoToThePage) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::testing::TaskEnvironment env;
  // The scripted engine records each input a page receives as a string, read back through
  // lastPage().
  auto engine = web::installScriptedEngine();
  std::shared_ptr<web::WebView> page;
  auto screen = std::make_shared<ui::ViewController>();
  screen->setViewBuilder([&](ui::ViewController&) {
    auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 844));
    // The page starts 100 points down the window, so page points are window points minus 100 in y:
    // the click at (50,150) becomes "tap 50,50".
    page = web::WebView::make({0, 100, 390, 600}, web::WebViewConfiguration::make());
    root->addSubview(page);
    return root;
  });
  LiveScreen shown(env, screen);
  ASSERT_TRUE(shown.live);
  page->load(foundation::URLRequest(*foundation::URL::fromString("https://site.test/")));
  pushClick(50, 150);
  // A drag from (200,600) up to (200,300), with the release 200 ms after the press, is a swipe; in
  // page points it runs from y=500 to y=200.
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 200;
  e.button.y = 600;
  SDL_PushEvent(&e);
  e.type = SDL_MOUSEBUTTONUP;
  e.button.y = 300;
  e.button.timestamp = 200;
  SDL_PushEvent(&e);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "hi");
  SDL_PushEvent(&text);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_RETURN;
  SDL_PushEvent(&key);
  // Moves the pointer over the page at page point (100,200), where the wheel turn below then
  // applies.
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 100;
  motion.motion.y = 300;
  SDL_PushEvent(&motion);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -1;  // towards the user: further down the page
  wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&wheel);
  // Everything is queued before start, so it all reaches the page in the order it was pushed.
  shown.live->start();
  env.runUntilIdle();
  const auto& input = engine->lastPage()->input();
  // One tap; twelve drag entries, which are touchStart, ten touchMoves and touchEnd; then text,
  // the Return key and the wheel.
  ASSERT_EQ(input.size(), 1u + 12 + 3) << ::testing::PrintToString(input);
  EXPECT_EQ(input[0], "tap 50,50");
  EXPECT_EQ(input[1], "touchStart 200,500");
  EXPECT_EQ(input[11], "touchMove 200,200");
  EXPECT_EQ(input[12], "touchEnd");
  EXPECT_EQ(input[13], "text hi");
  EXPECT_EQ(input[14], "key Return");
  // One wheel notch towards the user scrolls the page 100 points down, at the pointer's page
  // position.
  EXPECT_EQ(input[15], "wheel 100,200 0,100");
  shown.live.reset();
  ::unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace device
