// The live window, on SDL's off-screen driver: events pushed into SDL reach the app as a finger and
// a keyboard would.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/device/console_output.h"
#include "platform/device/screen_window.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/button.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace device {
namespace {

void pushClick(int x, int y) {
  for (auto type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
}

TEST(ScreenWindowTest, WithoutADisplayItSaysWhyAndOpensNothing) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) ::unsetenv(name);
  std::ostringstream out;
  ConsoleOutput output(out);
  std::string why;
  EXPECT_FALSE(ScreenWindow::open(output, why));
  EXPECT_NE(why.find("no display"), std::string::npos) << why;
}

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
  auto window = ui::Window::make();
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  env.runUntilIdle();

  std::ostringstream out;
  ConsoleOutput output(out);
  std::string why;
  auto live = ScreenWindow::open(output, why);
  ASSERT_TRUE(live) << why;
  pushClick(300, 720);  // beside the button: nothing
  pushClick(100, 720);
  live->start();
  EXPECT_EQ(taps, 1);

  pushClick(100, 120);  // focuses the field
  env.fastForwardBy(0.05);
  ASSERT_TRUE(field->isEditing());
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "hi");
  SDL_PushEvent(&text);
  env.fastForwardBy(0.05);
  EXPECT_EQ(field->text(), "hi");
  live.reset();
  ::unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace device
