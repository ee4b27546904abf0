/*
 * Checks toasts shown in the key window: one is current at a time and others queue once each. Each
 * stays for its own display time, measured from when it appears. A tap runs the action through the
 * toast's gesture recogniser. Hiding removes the view after the animation, with no timer left
 * pending.
 */
#include "platform/components/toast.h"

#include <gtest/gtest.h>

#include "platform/testing/task_environment.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/window.h"

namespace {

using components::Toast;
using components::ToastPosition;

class ToastTest : public ::testing::Test {
 protected:
  void SetUp() override { window_->makeKey(); }

  static std::shared_ptr<Toast> make(const std::string& title, ToastPosition position = ToastPosition::Top,
                                     std::function<void()> tap = nullptr) {
    // The 1.2 passed here is the display time the tests measure against the clock.
    return Toast::make(title, 1, "", 1, nullptr, std::move(tap), position, 1.2, "Alert: title, message");
  }

  testing::TaskEnvironment env;
  std::shared_ptr<ui::Window> window_ = ui::Window::make();
};

TEST_F(ToastTest, ShowsInTheKeyWindowForItsDurationOnTheClock) {
  auto toast = make("Saved");
  toast->show();
  EXPECT_EQ(Toast::current(), toast);
  EXPECT_EQ(toast->superview(), window_);
  EXPECT_EQ(toast->accessibilityLabel(), "Alert: title, message");
  EXPECT_TRUE(toast->subtitleLabel()->isHidden());
  // Top: below the safe area, inside the window.
  EXPECT_GE(toast->frame().origin.y, window_->safeAreaInsets().top);

  // The toast is still current a hundredth before 1.2 s and gone exactly at 1.2 s.
  env.fastForwardBy(1.19);
  EXPECT_EQ(Toast::current(), toast);
  env.fastForwardBy(0.01);
  EXPECT_EQ(Toast::current(), nullptr);
  EXPECT_FALSE(toast->isShowing());
  env.fastForwardBy(Toast::kAnimationDuration);
  EXPECT_EQ(toast->superview(), nullptr);
  EXPECT_EQ(env.pendingTaskCount(), 0u);
}

TEST_F(ToastTest, ASecondToastWaitsForTheFirstThenGetsItsOwnDuration) {
  auto first = make("One");
  auto second = make("Two", ToastPosition::Bottom);
  first->show();
  env.fastForwardBy(0.5);
  second->show();
  second->show();  // already waiting: not queued twice
  EXPECT_EQ(Toast::current(), first);
  EXPECT_EQ(Toast::queuedCount(), 1u);

  // The first ends at 1.2 s on the clock; the second only then starts its own 1.2 s, so it ends at
  // 2.4 s.
  env.fastForwardBy(0.7);
  EXPECT_EQ(Toast::current(), second);
  // Bottom puts the toast in the lower half of the window.
  EXPECT_GT(second->frame().origin.y, window_->bounds().size.height / 2);
  env.fastForwardBy(1.19);
  EXPECT_EQ(Toast::current(), second);
  env.fastForwardBy(0.01);
  EXPECT_EQ(Toast::current(), nullptr);
  ASSERT_EQ(Toast::shownToasts().size(), 2u);
}

TEST_F(ToastTest, TapRunsTheActionAndHideCurrentEndsItEarly) {
  auto first = make("One", ToastPosition::Top, [] { Toast::hideCurrent(); });
  auto second = make("Two");
  first->show();
  second->show();
  env.fastForwardBy(0.3);
  // A real tap goes through the toast's recogniser.
  ASSERT_FALSE(first->gestureRecognizers().empty());
  // The tap action calls hideCurrent, so the queued second toast becomes current at once.
  first->gestureRecognizers().front()->fire();
  EXPECT_EQ(Toast::current(), second);
  // The first toast's own timer is gone with it: the second still gets its full 1.2 s.
  env.fastForwardBy(1.19);
  EXPECT_EQ(Toast::current(), second);
  Toast::hideCurrent();
  EXPECT_EQ(Toast::current(), nullptr);
  Toast::hideCurrent();  // nothing shown: nothing happens
  env.fastForwardBy(Toast::kAnimationDuration);
  EXPECT_EQ(env.pendingTaskCount(), 0u);
}

}  // namespace
