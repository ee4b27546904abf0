/*
 * Exercises the screen helpers for navigation bars, view controllers and table cells against the
 * platform's in-memory UI model. Each test builds its own bar, screen or cell, calls one helper,
 * then reads state back from those objects. The animation test instead inspects the recorded
 * animation and advances the fixture's fake clock to see when it finishes. Appearance checks
 * compare appearance pointers, so they show whether a helper shares or replaces the appearance
 * object, not just its values.
 */
#include <gtest/gtest.h>

#include "foundation-kit/navigation_bar_extensions.h"
#include "foundation-kit/table_view_cell_extensions.h"
#include "foundation-kit/view_controller_extensions.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/text_field.h"

namespace lumora {
namespace {

// Fixture that only owns a task environment, which the gesture and animation tests need for queued
// work and a controllable clock.
class ScreenExtensionsTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
};

TEST_F(ScreenExtensionsTest, TitleAttributesShareOneAppearance) {
  ui::NavigationBar bar;
  setTitleAttributes(bar, ui::Font::systemFont(18), ui::Color::red());
  EXPECT_EQ(bar.standardAppearance()->titleTextAttributes.font, ui::Font::systemFont(18));
  EXPECT_EQ(bar.standardAppearance()->titleTextAttributes.foregroundColor, ui::Color::red());
  // Pointer equality: all three appearance slots hold the same object, so the title attributes
  // apply in standard, scroll-edge and compact states alike.
  EXPECT_EQ(bar.standardAppearance(), bar.scrollEdgeAppearance());
  EXPECT_EQ(bar.standardAppearance(), bar.compactAppearance());
}

TEST_F(ScreenExtensionsTest, BackIndicatorHidesTheBackTitle) {
  ui::NavigationBar bar;
  setTitleAttributes(bar, ui::Font::systemFont(18), ui::Color::red());
  const auto before = bar.standardAppearance();
  setBackIndicator(bar, "chevron.left", ui::Color::blue());
  const auto& a = bar.standardAppearance();
  // A copy of the current appearance: its title attributes carry over, the old object is untouched.
  EXPECT_NE(a, before);
  EXPECT_FALSE(before->backIndicatorImage());
  EXPECT_EQ(a->titleTextAttributes.foregroundColor, ui::Color::red());
  ASSERT_TRUE(a->backIndicatorImage());
  EXPECT_EQ(a->backIndicatorImage()->symbolName(), "chevron.left");
  EXPECT_EQ(a->backIndicatorTransitionMaskImage(), a->backIndicatorImage());
  // A clear back-button title colour in both normal and highlighted states is how the back title
  // is hidden, leaving only the indicator image visible.
  EXPECT_EQ(a->backButtonAppearance.normal.titleTextAttributes.foregroundColor, ui::Color::clear());
  EXPECT_EQ(a->backButtonAppearance.highlighted.titleTextAttributes.foregroundColor, ui::Color::clear());
  EXPECT_EQ(bar.scrollEdgeAppearance(), a);
  EXPECT_EQ(bar.tintColor(), ui::Color::blue());

  // A symbol name that resolves to no image leaves the new appearance with no back indicator
  // rather than keeping the earlier chevron.
  setBackIndicator(bar, "no.such.symbol", ui::Color::blue());
  EXPECT_FALSE(bar.standardAppearance()->backIndicatorImage());
}

TEST_F(ScreenExtensionsTest, ErrorAlert) {
  ui::ViewController screen;
  auto alert = makeErrorAlert(screen, "Something failed");
  EXPECT_EQ(alert->title(), "Error");
  EXPECT_EQ(alert->message(), "Something failed");
  EXPECT_EQ(alert->preferredStyle(), ui::AlertController::Style::Alert);
  // Exactly one action, a cancel-style OK with no handler, so tapping it only dismisses the alert.
  ASSERT_EQ(alert->actions().size(), 1u);
  EXPECT_EQ(alert->actions()[0]->title(), "OK");
  EXPECT_EQ(alert->actions()[0]->style(), ui::AlertAction::Style::Cancel);
  EXPECT_FALSE(alert->actions()[0]->hasHandler());
  // makeErrorAlert only builds the alert; it is not presented, so no controller is presenting it.
  EXPECT_FALSE(alert->presentingViewController());
}

TEST_F(ScreenExtensionsTest, TapAroundEndsEditingButTapsStillReachControls) {
  auto screen = std::make_shared<ui::ViewController>();
  auto root = screen->view();
  root->setFrame(ui::Rect(0, 0, 390, 844));
  auto field = std::make_shared<ui::TextField>(ui::Rect(20, 100, 200, 40));
  auto button = std::make_shared<ui::Button>(ui::Rect(20, 200, 100, 40));
  root->addSubview(field);
  root->addSubview(button);
  int presses = 0;
  button->addAction([&](ui::Control&) { ++presses; }, ui::ControlEvent::kTouchUpInside);
  // Expected to install a single tap recogniser on the root view whose only action is
  // dismissKeyboard.
  hideKeyboardWhenTappedAround(screen);
  ASSERT_EQ(root->gestureRecognizers().size(), 1u);
  EXPECT_FALSE(root->gestureRecognizers()[0]->cancelsTouchesInView);
  EXPECT_EQ(root->gestureRecognizers()[0]->actionNames(), std::vector<std::string>{"dismissKeyboard"});

  ASSERT_TRUE(field->becomeFirstResponder());
  // The point 300,600 lies outside both the field (x 20..220, y 100..140) and the button (x
  // 20..120, y 200..240), so only the recogniser reacts and the field resigns.
  ui::tap(root, ui::Point{300, 600});
  EXPECT_FALSE(field->isFirstResponder());

  // The recogniser does not cancel touches: the button still gets its tap.
  ui::tap(button);
  EXPECT_EQ(presses, 1);
}

TEST_F(ScreenExtensionsTest, NavigationTitleByAlignment) {
  ui::ViewController screen;
  auto left = std::make_shared<ui::BarButtonItem>();
  auto right = std::make_shared<ui::BarButtonItem>();
  screen.navigationItem().setLeftBarButtonItem(left);
  screen.navigationItem().setRightBarButtonItem(right);

  // Center alignment puts a label in titleView and must leave the existing left and right bar
  // button items in place.
  setNavigationTitle(screen, "Home", ui::Font::systemFont(20), ui::TextAlignment::Center);
  auto title = std::dynamic_pointer_cast<ui::Label>(screen.navigationItem().titleView());
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "Home");
  EXPECT_EQ(title->textColor(), ui::Color::label());
  EXPECT_GT(title->frame().width(), 0);
  EXPECT_EQ(screen.navigationItem().leftBarButtonItem(), left);
  EXPECT_EQ(screen.navigationItem().rightBarButtonItem(), right);

  // Left alignment moves the title label into a left bar item's custom view and clears the right
  // item; Right alignment below mirrors this.
  setNavigationTitle(screen, "Left", ui::Font::systemFont(20), ui::TextAlignment::Left);
  auto item = screen.navigationItem().leftBarButtonItem();
  ASSERT_TRUE(item && std::dynamic_pointer_cast<ui::Label>(item->customView()));
  EXPECT_FALSE(screen.navigationItem().rightBarButtonItem());

  setNavigationTitle(screen, "Right", ui::Font::systemFont(20), ui::TextAlignment::Right);
  EXPECT_TRUE(screen.navigationItem().rightBarButtonItem());
  EXPECT_FALSE(screen.navigationItem().leftBarButtonItem());
}

TEST_F(ScreenExtensionsTest, RowEntranceWaitsForItsRow) {
  struct Case {
    AnimationDirection direction;
    ui::AffineTransform start;
  };
  // Each direction starts 20 points off on its own axis: negative for top and left, positive for
  // bottom and right.
  const Case cases[] = {{AnimationDirection::top, ui::AffineTransform::translation(0, -20)},
                        {AnimationDirection::bottom, ui::AffineTransform::translation(0, 20)},
                        {AnimationDirection::left, ui::AffineTransform::translation(-20, 0)},
                        {AnimationDirection::right, ui::AffineTransform::translation(20, 0)}};
  for (const auto& c : cases) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::Rect(0, 0, 300, 60));
    ui::animation::clearRecords();
    // Row 10 with a 0.3 second duration; the recorded delay for this row is checked to be 0.5.
    animateAppearance(*cell, c.direction, ui::IndexPath::forRow(10, 0), 0.3);
    auto record = ui::animation::last();
    ASSERT_TRUE(record);
    EXPECT_DOUBLE_EQ(record->delay, 0.5);
    EXPECT_DOUBLE_EQ(record->duration, 0.3);
    EXPECT_FALSE(record->hasCompletion);
    auto moves = record->changesOf(cell->layer(), "transform");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_TRUE(std::any_cast<ui::Transform3D>(moves[0].from).approximatelyEquals(ui::Transform3D::makeAffine(c.start)));
    // The model values are already at their end state, fully opaque with an identity transform;
    // only the animation runs from the offset start.
    EXPECT_EQ(cell->alpha(), 1);
    EXPECT_TRUE(cell->transform().isIdentity());
    // Delay 0.5 plus duration 0.3 ends at 0.8 seconds: at 0.79 the animation is still running, and
    // after a further 0.02 (0.81) it has finished.
    env.fastForwardBy(0.79);
    EXPECT_FALSE(ui::animation::last()->finished);
    env.fastForwardBy(0.02);
    EXPECT_EQ(ui::animation::last()->finished, true);
  }
}

}  // namespace
}  // namespace lumora
