/*
 * Tests the core view tree against a 390 by 844 root view. They cover sublayer order, tag search,
 * dropping constraints on removal, coordinate conversion and hit testing, layout passes,
 * first-responder handoff, and touch dispatch with tap and pan recognisers. FieldLog records a
 * text field's delegate calls in order. Touchy counts touches that end or are cancelled, so the
 * tests can see whether a recogniser took a touch. Each test builds its own subtree under the
 * fixture's root.
 */
#include <gtest/gtest.h>

#include "platform/testing/task_environment.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"

namespace ui {
namespace {

// Each test gets a fresh root at full screen size, and the task environment lives as long as the
// test.
class ViewTest : public ::testing::Test {
 protected:
  ::testing::TaskEnvironment env;
  std::shared_ptr<View> root = std::make_shared<View>(Rect(0, 0, 390, 844));
};

TEST_F(ViewTest, SubviewLayersFollowSubviewOrderAndExtraLayersStayPut) {
  auto a = std::make_shared<View>(Rect(0, 0, 10, 10));
  auto b = std::make_shared<View>(Rect(0, 0, 10, 10));
  root->addSubview(a);
  auto gradient = std::make_shared<GradientLayer>();
  // Inserting at index 0 places the gradient beneath a's layer, and the later addSubview appends
  // b's layer above both.
  root->layer()->insertSublayer(gradient, 0);
  root->addSubview(b);
  // Index 0 keeps the gradient at the very bottom; added views go on top of everything.
  ASSERT_EQ(root->layer()->sublayers().size(), 3u);
  EXPECT_EQ(root->layer()->sublayers()[0], gradient);
  EXPECT_EQ(root->layer()->sublayers()[2], b->layer());
  root->sendSubviewToBack(b);
  EXPECT_EQ(root->subviews().front(), b);
  EXPECT_EQ(root->layer()->sublayers()[1], b->layer());  // below a's layer, above the gradient

  // Adding to another parent moves it; a view never takes its own ancestor.
  auto other = std::make_shared<View>();
  // Adding a to another parent removes it from root, which then holds only b.
  other->addSubview(a);
  EXPECT_EQ(root->subviews().size(), 1u);
  EXPECT_EQ(a->layer()->superlayer(), other->layer());
  // other already contains a, so this would make a cycle and is refused, which leaves a with no
  // subviews.
  a->addSubview(other);
  EXPECT_TRUE(a->subviews().empty());
}

TEST_F(ViewTest, ViewWithTagSearchesSelfFirstThenDepthFirst) {
  auto box = std::make_shared<View>();
  auto deep = std::make_shared<View>();
  auto later = std::make_shared<View>();
  box->addSubview(deep);
  root->addSubview(box);
  root->addSubview(later);
  deep->setTag(7);
  later->setTag(7);
  // box was added before later, so the search goes down through box to deep before it reaches
  // later.
  EXPECT_EQ(root->viewWithTag(7), deep);
  root->setTag(7);
  EXPECT_EQ(root->viewWithTag(7), root);
  EXPECT_EQ(root->viewWithTag(99), nullptr);
}

TEST_F(ViewTest, RemovingAViewDropsConstraintsThatTieItToTheOldHierarchy) {
  auto card = std::make_shared<View>();
  auto other = std::make_shared<View>();
  root->addSubview(card);
  root->addSubview(other);
  using A = LayoutConstraint::Attribute;
  // Ties card's top to root's top plus 8; root becomes the holder because it is the common
  // ancestor.
  auto pin = anchor(card, A::Top).constraint(anchor(root, A::Top), 8);
  auto keep = anchor(other, A::Top).constraint(anchor(root, A::Top));
  pin->identifier = "cardTop";
  LayoutConstraint::activate({pin, keep});
  EXPECT_EQ(pin->holder(), root);
  EXPECT_EQ(root->constraintWithIdentifier("cardTop"), pin);
  pin->constant = 20;
  // Changing constant on the active constraint shows up through constraintsAffecting without
  // reactivating it.
  EXPECT_EQ(card->constraintsAffecting().front()->constant, 20);
  // Removing card deactivates pin, which ties card to root; keep only involves other and root, so
  // it stays active.
  card->removeFromSuperview();
  EXPECT_FALSE(pin->isActive());
  EXPECT_TRUE(keep->isActive());
}

TEST_F(ViewTest, ConvertAndHitTestFollowFramesBoundsAndVisibility) {
  auto panel = std::make_shared<View>(Rect(10, 100, 200, 200));
  auto button = std::make_shared<Button>(Rect(20, 30, 50, 20));
  root->addSubview(panel);
  panel->addSubview(button);
  // The button's origin (20, 30) plus the panel's origin (10, 100) gives (30, 130) in root.
  EXPECT_EQ(button->convert(Point{0, 0}, root.get()), (Point{30, 130}));
  EXPECT_EQ(root->hitTest({35, 135}), button);
  button->setEnabled(false);
  EXPECT_EQ(root->hitTest({35, 135}), panel);  // a disabled control lets the touch through
  panel->setAlpha(0);
  // With alpha 0 the panel and its subtree drop out of hit testing, so the point lands on root.
  EXPECT_EQ(root->hitTest({35, 135}), root);
  panel->setAlpha(1);
  panel->setBounds(Rect(0, 30, 200, 200));  // scrolled: content moved up by 30
  button->setEnabled(true);
  // Root y 105 is panel y 5, and with the bounds origin at 30 that becomes content y 35, inside
  // the button's 30 to 50; x 35 becomes 25, inside 20 to 70.
  EXPECT_EQ(root->hitTest({35, 105}), button);
}

TEST_F(ViewTest, LayoutPassRunsOnlyWhenNeededAndTellsTheOwner) {
  struct Owner : Responder {
    int will = 0, did = 0;
    void willLayoutOwnedView(View&) override { ++will; }
    void didLayoutOwnedView(View&) override { ++did; }
  };
  struct Counting : View {
    int passes = 0;
    void layoutSubviews() override { ++passes; }
  };
  auto owner = std::make_shared<Owner>();
  auto v = std::make_shared<Counting>();
  v->setOwningController(owner);
  v->layoutIfNeeded();
  v->layoutIfNeeded();
  // The second layoutIfNeeded finds nothing pending and skips the pass.
  EXPECT_EQ(v->passes, 1);
  v->setFrame(Rect(0, 0, 50, 50));
  v->layoutIfNeeded();
  v->setNeedsLayout();
  v->layoutIfNeeded();
  // The frame change and setNeedsLayout each mark the view, giving three passes out of four
  // layoutIfNeeded calls.
  EXPECT_EQ(v->passes, 3);
  EXPECT_EQ(owner->did, 3);
  EXPECT_EQ(v->layoutIfNeededCount(), 4);
  // The owning controller comes next in the responder chain.
  EXPECT_EQ(v->nextResponder(), owner);
}

// Records the delegate calls of one field.
struct FieldLog : TextFieldDelegate {
  std::vector<std::string> calls;
  // Set to false to make the field refuse to end editing.
  bool allowEnd = true;
  bool textFieldShouldBeginEditing(TextField&) override { calls.push_back("shouldBegin"); return true; }
  void textFieldDidBeginEditing(TextField&) override { calls.push_back("didBegin"); }
  bool textFieldShouldEndEditing(TextField&) override { calls.push_back("shouldEnd"); return allowEnd; }
  void textFieldDidEndEditing(TextField&) override { calls.push_back("didEnd"); }
  bool textFieldShouldReturn(TextField&) override { calls.push_back("shouldReturn"); return true; }
};

TEST_F(ViewTest, FirstResponderMovesBetweenFieldsOfOneRoot) {
  auto a = std::make_shared<TextField>(Rect(0, 0, 100, 30));
  auto b = std::make_shared<TextField>(Rect(0, 40, 100, 30));
  auto logA = std::make_shared<FieldLog>();
  auto logB = std::make_shared<FieldLog>();
  a->setDelegate(logA);
  b->setDelegate(logB);
  root->addSubview(a);
  root->addSubview(b);

  ASSERT_TRUE(a->becomeFirstResponder());
  ASSERT_TRUE(b->becomeFirstResponder());
  EXPECT_FALSE(a->isFirstResponder());
  EXPECT_TRUE(b->isFirstResponder());
  EXPECT_EQ(root->currentFirstResponder(), b);
  // Moving focus to b asks a to end, so a's log continues with shouldEnd and didEnd.
  EXPECT_EQ(logA->calls, (std::vector<std::string>{"shouldBegin", "didBegin", "shouldEnd", "didEnd"}));

  // A field that refuses to end keeps focus, unless editing is ended by force.
  logB->allowEnd = false;
  // b refuses to end editing, so a cannot take focus away from it.
  EXPECT_FALSE(a->becomeFirstResponder());
  EXPECT_TRUE(b->isFirstResponder());
  EXPECT_FALSE(root->endEditing(false));
  // Forcing ends editing even though b's delegate still refuses.
  EXPECT_TRUE(root->endEditing(true));
  EXPECT_EQ(root->currentFirstResponder(), nullptr);
  EXPECT_FALSE(b->isEditing());

  // Another root has its own first responder.
  auto otherRoot = std::make_shared<View>();
  auto c = std::make_shared<TextField>();
  otherRoot->addSubview(c);
  ASSERT_TRUE(a->becomeFirstResponder());
  // c is under a different root, so taking focus there leaves a focused.
  ASSERT_TRUE(c->becomeFirstResponder());
  EXPECT_TRUE(a->isFirstResponder());

  // Leaving the hierarchy gives up focus.
  a->removeFromSuperview();
  // Removing a from its superview clears focus, so root reports no first responder.
  EXPECT_FALSE(a->isFirstResponder());
  EXPECT_EQ(root->currentFirstResponder(), nullptr);
}

// Counts the touches that reach it.
struct Touchy : View {
  using View::View;
  int ended = 0, cancelled = 0;
  void touchesEnded(const std::vector<Touch>&) override { ++ended; }
  void touchesCancelled(const std::vector<Touch>&) override { ++cancelled; }
};

TEST_F(ViewTest, TapDispatchFiresTheNearestRecogniserAndHonoursCancelsTouches) {
  int rootTaps = 0, buttonTaps = 0;
  auto button = std::make_shared<Button>(Rect(0, 0, 100, 40));
  auto field = std::make_shared<TextField>(Rect(0, 100, 100, 30));
  auto area = std::make_shared<Touchy>(Rect(0, 200, 390, 600));
  root->addSubview(button);
  root->addSubview(field);
  root->addSubview(area);
  // Runs on touch-up inside, so the tap helper's complete tap triggers it once.
  button->addAction([&](Control&) { ++buttonTaps; }, ControlEvent::kTouchUpInside);
  auto keyboardTap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++rootTaps; });
  root->addGestureRecognizer(keyboardTap);

  // Controls keep their own taps: the root's recogniser does not fire over them.
  EXPECT_EQ(tap(button), button);
  // The tap helper returns the hit view; tapping the field also makes it first responder.
  EXPECT_EQ(tap(root, {50, 115}), field);
  EXPECT_EQ(buttonTaps, 1);
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_EQ(rootTaps, 0);

  // Elsewhere the recogniser fires; with cancelsTouchesInView the view's touch is cancelled.
  EXPECT_EQ(tap(root, {50, 300}), area);
  EXPECT_EQ(rootTaps, 1);
  // The recogniser takes the tap, so area receives touchesCancelled instead of touchesEnded.
  EXPECT_EQ(area->cancelled, 1);
  EXPECT_EQ(area->ended, 0);
  keyboardTap->cancelsTouchesInView = false;
  tap(root, {50, 300});
  EXPECT_EQ(rootTaps, 2);
  EXPECT_EQ(area->ended, 1);

  // A recogniser on the hit view wins over its ancestors'.
  int areaTaps = 0;
  // A recogniser on area itself is nearer to the hit view than root's, so only it fires.
  area->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++areaTaps; }));
  tap(root, {50, 300});
  EXPECT_EQ(areaTaps, 1);
  EXPECT_EQ(rootTaps, 2);

  // The location is read in any view's coordinates.
  Point where;
  keyboardTap->addTarget({}, "probe", [&](GestureRecognizer& g) { where = g.location(field.get()); });
  keyboardTap->fire(Point{300, 150});
  // Root point (300, 150) minus the field's origin (0, 100) gives (300, 50); conversion works even
  // outside the field's width.
  EXPECT_EQ(where, (Point{300, 50}));
}

TEST_F(ViewTest, RecogniserActionsSkipTargetsThatAreGone) {
  auto label = std::make_shared<Label>(Rect(0, 0, 100, 20));
  label->setUserInteractionEnabled(true);
  root->addSubview(label);
  auto recogniser = std::make_shared<TapGestureRecognizer>();
  label->addGestureRecognizer(recogniser);
  int calls = 0;
  auto target = std::make_shared<int>(0);
  // Only this local pointer keeps the target alive, so once it is reset the test expects the
  // action to be skipped.
  recogniser->addTarget(target, "openURLFromLabel:", [&](GestureRecognizer&) { ++calls; });
  EXPECT_TRUE(recogniser->fire());
  target.reset();
  // fire still reports success after the target is gone, but the action does not run again.
  EXPECT_TRUE(recogniser->fire());
  EXPECT_EQ(calls, 1);
  recogniser->isEnabled = false;
  // A disabled recogniser refuses to fire.
  EXPECT_FALSE(recogniser->fire());
  // The action name remains listed even though its target no longer exists.
  EXPECT_EQ(recogniser->actionNames(), std::vector<std::string>{"openURLFromLabel:"});
}

TEST_F(ViewTest, PanReportsTranslationSinceTheLastReset) {
  auto v = std::make_shared<View>(Rect(0, 0, 300, 100));
  root->addSubview(v);
  auto pan = std::make_shared<PanGestureRecognizer>();
  v->addGestureRecognizer(pan);
  std::vector<double> seen;
  pan->addTarget({}, "", [&](GestureRecognizer& g) {
    auto& p = static_cast<PanGestureRecognizer&>(g);
    if (g.state() == GestureRecognizer::State::Changed) {
      seen.push_back(p.translation(v.get()).x);
      // Resetting after each Changed callback makes every reading the step since the last one: 60
      // points over 3 moves gives 20 each time.
      p.setTranslation({0, 0}, v.get());
    }
  });
  pan->drag({10, 50}, {70, 50}, 3);
  EXPECT_EQ(seen, (std::vector<double>{20, 20, 20}));
}

TEST_F(ViewTest, DragWithoutRecogniserDeliversTouchesInTheViewsCoordinates) {
  struct Tracker : View {
    using View::View;
    std::vector<std::string> events;
    std::vector<Point> points;
    void touchesBegan(const std::vector<Touch>& t) override { events.push_back("began"); points.push_back(t[0].location(this)); }
    void touchesMoved(const std::vector<Touch>& t) override { events.push_back("moved"); points.push_back(t[0].location(this)); }
    void touchesEnded(const std::vector<Touch>&) override { events.push_back("ended"); }
  };
  auto tracker = std::make_shared<Tracker>(Rect(50, 400, 300, 40));
  root->addSubview(tracker);
  EXPECT_EQ(drag(root, {60, 420}, {160, 420}, 2), tracker);
  EXPECT_EQ(tracker->events, (std::vector<std::string>{"began", "moved", "moved", "ended"}));
  // Two moves of 50 from (60, 420) are read against the tracker's origin (50, 400), giving (10,
  // 20), (60, 20) and (110, 20); ended records no point.
  EXPECT_EQ(tracker->points, (std::vector<Point>{{10, 20}, {60, 20}, {110, 20}}));
}

}  // namespace
}  // namespace ui
