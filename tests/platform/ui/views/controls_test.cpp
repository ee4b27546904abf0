/*
 * Tests controls by calling the entry points that stand for user input (tap, handleTap, typeText,
 * deleteBackward, pressReturn and slide) and recording what the actions and delegates see. Actions
 * are checked for order, event masks, removal, weak targets and the enabled flag. Button values
 * are checked for their fallback to the normal state, text fields for delegate vetoes and
 * first-responder changes, and sliders, spinners and progress bars for clamping. Labels are
 * checked for keeping plain and attributed text in step and for their measured size.
 */
#include <gtest/gtest.h>

#include "platform/testing/task_environment.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_field.h"

namespace ui {
namespace {

class ControlsTest : public ::testing::Test {
 protected:
  ::testing::TaskEnvironment env;
};

TEST_F(ControlsTest, ButtonSendActionsRunsMatchingLiveActionsInOrder) {
  auto button = std::make_shared<Button>(Rect(0, 0, 80, 30));
  std::vector<std::string> log;
  auto screen = std::make_shared<int>(0);
  // The target is held weakly: once screen is released, this action is skipped and no longer
  // listed.
  button->addTarget(screen, "action_search", [&](Control&) { log.push_back("search"); }, ControlEvent::kTouchUpInside);
  button->addAction([&](Control&) { log.push_back("down"); }, ControlEvent::kTouchDown);
  // The returned id lets this action be removed before any event is sent.
  auto id = button->addAction([&](Control&) { log.push_back("removed"); }, ControlEvent::kTouchUpInside);
  // Registered for two events; it reads the sender's tag when called, so the later setTag(3) is
  // what it logs.
  button->addAction([&](Control& sender) { log.push_back("tag " + std::to_string(sender.tag())); },
                    ControlEvent::kTouchUpInside | ControlEvent::kValueChanged);
  button->removeTarget(id);
  button->setTag(3);

  // Matching live actions run in the order they were added; the touch-down action does not match,
  // and the removed one is gone.
  button->sendActions(ControlEvent::kTouchUpInside);
  EXPECT_EQ(log, (std::vector<std::string>{"search", "tag 3"}));
  log.clear();
  tap(button);  // a tap is touchDown then touchUpInside
  EXPECT_EQ(log, (std::vector<std::string>{"down", "search", "tag 3"}));

  log.clear();
  screen.reset();  // targets are weak
  button->sendActions(ControlEvent::kTouchUpInside);
  EXPECT_EQ(log, std::vector<std::string>{"tag 3"});
  // Only the tag action is still listed, since the removed action and the one whose target died
  // are both gone.
  EXPECT_TRUE(button->actionNames(ControlEvent::kTouchUpInside).size() == 1);

  log.clear();
  // A disabled button's tap sends no action at all.
  button->setEnabled(false);
  button->handleTap();
  EXPECT_TRUE(log.empty());
}

TEST_F(ControlsTest, ButtonStateValuesFallBackToNormalAndDriveTheTitleLabel) {
  auto button = std::make_shared<Button>();
  button->setTitle("Save", ControlStates::kNormal);
  button->setTitle("Saved", ControlStates::kSelected);
  auto play = Image::systemName("play.fill");
  button->setImage(play, ControlStates::kNormal);
  // Disabled has no title of its own, so it falls back to the normal one; the title label shows
  // the title for the current state.
  EXPECT_EQ(button->title(ControlStates::kDisabled), "Save");
  EXPECT_EQ(button->titleLabel()->text(), "Save");
  button->setSelected(true);
  EXPECT_EQ(button->currentTitle(), "Saved");
  EXPECT_EQ(button->titleLabel()->text(), "Saved");
  // Selected has no image of its own, so the normal image is used.
  EXPECT_EQ(button->currentImage(), play);
  // Once the button is back to normal, the label shows the attributed title set for normal instead
  // of the plain one.
  button->setAttributedTitle(AttributedString("Bold"), ControlStates::kNormal);
  button->setSelected(false);
  EXPECT_EQ(button->titleLabel()->text(), "Bold");
  // Setting nullopt clears the stored normal title rather than storing an empty one.
  button->setTitle(std::nullopt, ControlStates::kNormal);
  EXPECT_EQ(button->title(ControlStates::kNormal), std::nullopt);
}

TEST_F(ControlsTest, TextFieldTypingReturnAndDelegateRefusal) {
  struct Delegate : TextFieldDelegate {
    int returns = 0;
    // The range is expected to end at the end of the current text, measured in UTF-16 units, so
    // edits happen at the end.
    bool textFieldShouldChangeCharacters(TextField& f, TextRange range, const std::string& s) override {
      // Refuses digits; the range is where the text goes.
      EXPECT_EQ(range.location, toUtf16(f.text()).size() - range.length);
      return s.find_first_of("0123456789") == std::string::npos;
    }
    // Counts returns and gives up first responder itself; its false is what pressReturn returns.
    bool textFieldShouldReturn(TextField& f) override {
      ++returns;
      f.resignFirstResponder();
      return false;
    }
  };
  auto root = std::make_shared<View>();
  auto field = std::make_shared<TextField>();
  root->addSubview(field);
  auto d = std::make_shared<Delegate>();
  field->setDelegate(d);
  int changes = 0;
  field->addAction([&](Control&) { ++changes; }, ControlEvent::kEditingChanged);

  // Typing makes the field first responder.
  EXPECT_TRUE(field->typeText("héllo 😀"));
  EXPECT_TRUE(field->isFirstResponder());
  // Refused by the delegate: typeText returns false and the text is unchanged.
  EXPECT_FALSE(field->typeText("42"));
  EXPECT_TRUE(field->deleteBackward());  // the emoji goes as one character
  EXPECT_EQ(field->text(), "héllo ");
  // Two editing-changed events, one for the accepted typing and one for the deletion; the refused
  // digits send none.
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(field->pressReturn());
  EXPECT_EQ(d->returns, 1);
  EXPECT_FALSE(field->isFirstResponder());
  // nullopt reads back as an empty string.
  field->setText(std::nullopt);
  EXPECT_EQ(field->text(), "");
}

TEST_F(ControlsTest, SliderClampsAndSlidingSendsValueChanged) {
  auto slider = std::make_shared<Slider>();
  slider->setMaximumValue(100);
  // 250 is clamped to the maximum of 100.
  slider->setValue(250);
  EXPECT_EQ(slider->value(), 100);
  // NaN is stored as 0.
  slider->setValue(std::nanf(""));
  EXPECT_EQ(slider->value(), 0);
  std::vector<float> seen;
  slider->addAction([&](Control& c) { seen.push_back(static_cast<Slider&>(c).value()); }, ControlEvent::kValueChanged);
  // slide(60, 3) moves from 0 to 60 in three equal steps, sending value-changed at 20, 40 and 60
  // while continuous.
  slider->slide(60, 3);
  EXPECT_EQ(seen, (std::vector<float>{20, 40, 60}));
  seen.clear();
  // Not continuous: only the final value is sent.
  slider->isContinuous = false;
  slider->slide(0, 3);
  EXPECT_EQ(seen, std::vector<float>{0});
  slider->setValue(30);  // from code: no event
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ControlsTest, ActivityIndicatorHidesWhenStoppedAndProgressClamps) {
  ActivityIndicatorView spinner;
  // Hidden while stopped by default; turning hidesWhenStopped off shows the stopped spinner.
  EXPECT_TRUE(spinner.isHidden());
  spinner.startAnimating();
  EXPECT_FALSE(spinner.isHidden());
  spinner.stopAnimating();
  EXPECT_TRUE(spinner.isHidden());
  spinner.setHidesWhenStopped(false);
  EXPECT_FALSE(spinner.isHidden());
  ProgressView bar;
  // Progress above 1 clamps to 1.
  bar.setProgress(1.5f);
  EXPECT_EQ(bar.progress(), 1.0f);
}

TEST_F(ControlsTest, LabelTextAndAttributedTextStayInStepAndSizeToFitMeasures) {
  auto label = std::make_shared<Label>();
  label->setFont(Font::systemFont(20));
  // Plain text becomes attributed text that carries the label's font.
  label->setText("abcd");
  ASSERT_TRUE(label->attributedText());
  EXPECT_EQ(label->attributedText()->attributes(0).font, Font::systemFont(20));
  MutableAttributedString linked("xy");
  linked.addLink(std::string("https://example.com"), {0, 1});
  // Setting attributed text updates the plain text to match.
  label->setAttributedText(linked);
  EXPECT_EQ(label->text(), "xy");
  label->setFont(Font::systemFont(9));  // covers the whole text, keeps the link
  EXPECT_TRUE(label->attributedText()->attributes(0).link);
  EXPECT_EQ(label->attributedText()->attributes(1).font, Font::systemFont(9));
  label->setFont(Font::systemFont(20));
  // nullopt clears the attributed text as well.
  label->setText(std::nullopt);
  EXPECT_FALSE(label->attributedText());
  label->setText("abcd");
  label->sizeToFit();
  EXPECT_EQ(label->frame().size, (Size{40, 24}));  // 4 × 10-point advance, one 24-point line
  // With unlimited lines and a width of 20, two 10-point characters fit per line, so four
  // characters take two 24-point lines: 48 high.
  label->setNumberOfLines(0);
  EXPECT_EQ(label->sizeThatFits({20, 0}), (Size{20, 48}));
}

}  // namespace
}  // namespace ui
