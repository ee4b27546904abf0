/*
 * Tests view animation against a fake clock: each test moves time with the task environment's
 * fastForwardBy or runUntilIdle, then checks the model value, the presentation value, completion
 * callbacks and the records from animation::last and animation::records. The model value changes
 * at once. The presentation value shows where the curve has got. Every fixture test gets a fresh
 * environment and a 100 × 40 view. Its record() helper appends each completion's finished flag to
 * calls, so a test can check both how many completions ran and what each one reported. The
 * presentation tests build their own environment and views for each case, so no animation carries
 * over between cases.
 */
#include "platform/ui/animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing/task_environment.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"

namespace ui {
namespace {

class AnimationTest : public ::testing::Test {
 protected:
  ::testing::TaskEnvironment env;
  // Held in a shared_ptr because the transition test compares it with the weak transitionView kept
  // in the record.
  std::shared_ptr<View> view = std::make_shared<View>(Rect(0, 0, 100, 40));
  std::vector<bool> calls;
  AnimationCompletion record() {
    // Each completion made here appends its flag, so calls shows the order of completions, how
    // many ran and whether each finished.
    return [this](bool finished) { calls.push_back(finished); };
  }
};

TEST_F(AnimationTest, EndStateAtOnceCompletionAfterDelayPlusDurationExactlyOnce) {
  view->setAlpha(0);
  // A delay of 0.5 s plus a duration of 0.25 s puts the completion at 0.75 s on the fake clock.
  View::animate(0.5, 0.25, AnimationOption::kCurveEaseOut, [&] { view->setAlpha(1); }, record());
  EXPECT_EQ(view->alpha(), 1);  // the model value moves at once
  // The record keeps the from value of each changed key path, here opacity from 0, along with the
  // options passed.
  auto rec = animation::last();
  ASSERT_TRUE(rec);
  ASSERT_EQ(rec->changes.size(), 1u);
  EXPECT_EQ(rec->changes[0].keyPath, "opacity");
  EXPECT_EQ(std::any_cast<float>(rec->changes[0].from), 0.0f);
  EXPECT_EQ(rec->options, AnimationOption::kCurveEaseOut);

  // 0.749 s is just short of 0.75, so nothing fires; the next 0.001 s reaches it exactly and the
  // completion runs with true.
  env.fastForwardBy(0.749);
  EXPECT_TRUE(calls.empty());
  env.fastForwardBy(0.001);
  EXPECT_EQ(calls, std::vector<bool>{true});
  // Ten more seconds show that the completion is not repeated and that the finished animation has
  // been taken off the layer.
  env.fastForwardBy(10.0);
  EXPECT_EQ(calls, std::vector<bool>{true});
  EXPECT_EQ(animation::last()->finished, true);
  EXPECT_TRUE(view->layer()->animationKeys().empty());
}

TEST_F(AnimationTest, RemovedFirstCompletesUnfinishedOnTheNextTurnAndNeverAgain) {
  View::animate(1.0, [&] { view->setTransform(AffineTransform::scale(0.1, 0.1)); }, record());
  EXPECT_EQ(view->layer()->animationKeys(), std::vector<std::string>{"transform"});
  // Removal reports the animation as not finished, but the completion is posted to a later turn
  // instead of running inside the call.
  view->layer()->removeAllAnimations();
  EXPECT_TRUE(calls.empty());  // not inside the remove call
  // runUntilIdle runs the posted completion without moving the clock to the 1 s end, and the later
  // fastForwardBy shows that false is the only result ever delivered.
  env.runUntilIdle();
  EXPECT_EQ(calls, std::vector<bool>{false});
  env.fastForwardBy(2.0);
  EXPECT_EQ(calls, std::vector<bool>{false});
}

TEST_F(AnimationTest, AdditiveSecondAnimationDoesNotCutTheFirstShort) {
  std::vector<int> order;
  // The shorter second animation of the same property does not replace the first: both stay on the
  // layer and the model takes the last value, 0.8.
  View::animate(1.0, [&] { view->setAlpha(0.2); }, [&](bool f) { order.push_back(f ? 1 : -1); });
  View::animate(0.3, [&] { view->setAlpha(0.8); }, [&](bool f) { order.push_back(f ? 2 : -2); });
  EXPECT_EQ(view->alpha(), 0.8f);
  EXPECT_EQ(view->layer()->animationKeys().size(), 2u);
  // At 1.0 s the 0.3 s animation finished first, so its tag 2 comes before 1, and both report
  // true.
  env.fastForwardBy(1.0);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST_F(AnimationTest, NoChangesStillCompletesAfterTheDurationAndZeroDurationOnALaterTurn) {
  // An empty change block still completes after its duration; a zero duration completes on a later
  // turn, never inside the call.
  View::animate(0.4, [] {}, record());
  View::animate(0, [] {}, record());
  EXPECT_TRUE(calls.empty());
  // runUntilIdle does not advance the clock, so only the zero-duration completion runs here; the
  // 0.4 s one needs fastForwardBy.
  env.runUntilIdle();
  EXPECT_EQ(calls, std::vector<bool>{true});
  env.fastForwardBy(0.4);
  EXPECT_EQ(calls, (std::vector<bool>{true, true}));
}

TEST_F(AnimationTest, RepeatingAnimationEndsOnlyByRemoval) {
  // kRepeat with a 0.5 s cycle: 60 s is 120 cycles, and still no completion has run and the
  // animation counts as running.
  View::animate(0.5, 0, AnimationOption::kRepeat | AnimationOption::kCurveLinear,
                [&] { view->setTransform(AffineTransform::translation(10, 0)); }, record());
  env.fastForwardBy(60.0);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(animation::runningCount(), 1u);
  // Removing the transform animation is the only thing that ends it: it delivers false on the next
  // turn and drops the running count to zero.
  view->layer()->removeAnimation("transform");
  env.runUntilIdle();
  EXPECT_EQ(calls, std::vector<bool>{false});
  EXPECT_EQ(animation::runningCount(), 0u);
}

TEST_F(AnimationTest, SpringAndTransitionAreRecordedWithTheirParameters) {
  // Duration 0.6, delay 0.1, damping 0.5, initial velocity 0.7; the spring record keeps the last
  // two.
  View::animateWithSpring(0.6, 0.1, 0.5, 0.7, AnimationOption::kCurveEaseOut,
                          [&] { view->setTransform(AffineTransform::identity()); });
  // A transition with no change block still installs a layer animation under kCATransition, which
  // is removed when its 0.25 s completes.
  View::transition(view, 0.25, AnimationOption::kTransitionCrossDissolve, nullptr, record());
  auto recs = animation::records();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].kind, AnimationRecord::Kind::Spring);
  EXPECT_EQ(recs[0].damping, 0.5);
  EXPECT_EQ(recs[0].velocity, 0.7);
  EXPECT_EQ(recs[1].kind, AnimationRecord::Kind::Transition);
  EXPECT_EQ(recs[1].transitionView.lock(), view);
  ASSERT_NE(view->layer()->animation(kCATransition), nullptr);
  env.fastForwardBy(0.25);
  EXPECT_EQ(calls, std::vector<bool>{true});
  EXPECT_EQ(view->layer()->animation(kCATransition), nullptr);
}

TEST_F(AnimationTest, WithoutAnimationRecordsNothingAndTestsStartClean) {
  // Outside any animate block nothing is recorded; the false from animation::last() also shows
  // that no record from an earlier test survived.
  View::performWithoutAnimation([&] { view->setAlpha(0.5); });
  EXPECT_FALSE(animation::last());
  // Nested inside animate, the outer record is still made, but the change made without animation
  // is left out of its changes.
  View::animate(0.2, [&] { View::performWithoutAnimation([&] { view->setAlpha(0.1); }); });
  EXPECT_TRUE(animation::last()->changes.empty());
}

// The picture shows every animated property where its curve has got, while the model holds the end
// value from the start: each property under each curve at a quarter, half and the end of its time.
TEST(AnimationPresentation, EveryPropertyIsShownWhereItsCurveHasGot) {
  // quarter and half are the fractions of the distance the curve should have covered at those
  // times.
  struct Curve {
    const char* name;
    AnimationOptions options;
    double quarter, half;  // the platform's timing curves at 0.25 and 0.5 of the time
  };
  const Curve curves[] = {{"linear", AnimationOption::kCurveLinear, 0.25, 0.5},
                          {"ease in-out", AnimationOption::kCurveEaseInOut, 0.1292, 0.5},
                          {"ease in", AnimationOption::kCurveEaseIn, 0.0935, 0.3154},
                          {"ease out", AnimationOption::kCurveEaseOut, 0.3781, 0.6846}};
  // set writes the model through the public setter; shown reads the same property back from the
  // presentation.
  struct Property {
    const char* name;
    double from, to;
    std::function<void(View&, double)> set;
    std::function<double(const LayerPresentation&)> shown;
  };
  // The background colour reads back its red part, or -1 when the presentation has no colour, so a
  // missing colour fails the check.
  const Property properties[] = {
      {"alpha", 0, 1, [](View& v, double x) { v.setAlpha(x); },
       [](const LayerPresentation& p) { return double(p.opacity); }},
      {"frame origin", 0, 200, [](View& v, double x) { v.setFrame(Rect(x, 0, 100, 40)); },
       [](const LayerPresentation& p) { return p.frame.minX(); }},
      {"frame size", 100, 300, [](View& v, double x) { v.setFrame(Rect(0, 0, x, 40)); },
       [](const LayerPresentation& p) { return p.frame.width(); }},
      {"bounds", 40, 80, [](View& v, double x) { v.setBounds(Rect(0, 0, 100, x)); },
       [](const LayerPresentation& p) { return p.bounds.height(); }},
      {"transform", 0, 80, [](View& v, double x) { v.setTransform(AffineTransform::translation(x, 0)); },
       [](const LayerPresentation& p) { return p.transform.tx; }},
      {"background colour", 0, 1, [](View& v, double x) { v.setBackgroundColor(Color(x, 0, 0, 1)); },
       [](const LayerPresentation& p) { return p.backgroundColor ? p.backgroundColor->r : -1; }},
      {"corner radius", 0, 20, [](View& v, double x) { v.layer()->setCornerRadius(x); },
       [](const LayerPresentation& p) { return p.cornerRadius; }},
      {"shadow opacity", 0, 0.8,
       [](View& v, double x) { v.layer()->setShadowOpacity(static_cast<float>(x)); },
       [](const LayerPresentation& p) { return double(p.shadowOpacity); }},
      {"shadow radius", 0, 10, [](View& v, double x) { v.layer()->setShadowRadius(x); },
       [](const LayerPresentation& p) { return p.shadowRadius; }},
  };
  // 4 curves × 9 properties give 36 cases, each with its own environment and view, so one case's
  // animation cannot show in the next.
  for (const auto& curve : curves) {
    for (const auto& property : properties) {
      SCOPED_TRACE(std::string(property.name) + ", " + curve.name);
      ::testing::TaskEnvironment env;
      auto view = std::make_shared<View>(Rect(0, 0, 100, 40));
      // Set outside any animate block so the animation starts from the from value.
      property.set(*view, property.from);
      View::animate(1.0, 0, curve.options, [&] { property.set(*view, property.to); });
      const double span = property.to - property.from;
      // 0.2 % of the span: for the frame origin a span of 200 gives 0.4, so ease-out at a quarter
      // must show 200 × 0.3781 = 75.62 within 0.4.
      const double tolerance = std::abs(span) * 0.002;
      // At time zero the picture still shows the from value, though the model already holds the to
      // value.
      EXPECT_NEAR(property.shown(view->layer()->presentation()), property.from, tolerance);
      env.fastForwardBy(0.25);
      EXPECT_NEAR(property.shown(view->layer()->presentation()), property.from + span * curve.quarter,
                  tolerance);
      env.fastForwardBy(0.25);
      EXPECT_NEAR(property.shown(view->layer()->presentation()), property.from + span * curve.half,
                  tolerance);
      // The last 0.5 s reaches the 1 s end, where the picture shows the to value and the layer no
      // longer counts as moving.
      env.fastForwardBy(0.5);
      EXPECT_NEAR(property.shown(view->layer()->presentation()), property.to, tolerance);
      EXPECT_FALSE(view->layer()->isMoving());
    }
  }
}

// A delay shows the from value; a spring with little damping passes its end and comes back, one
// critically damped does not, and an initial velocity starts it faster; a second animation of a
// moving property adds its change to the first's, so the picture never jumps.
TEST(AnimationPresentation, DelaySpringOvershootAndAdditiveAnimations) {
  ::testing::TaskEnvironment env;
  // Reads the presentation, not the model, since the model jumps to the end value at once.
  auto x = [](const std::shared_ptr<View>& v) { return v->layer()->presentation().frame.minX(); };

  auto late = std::make_shared<View>(Rect(0, 0, 10, 10));
  // Delay 0.5 s: at 0.25 s the picture still shows 0 yet the layer counts as moving; at 1.0 s the
  // linear move is half done, 100 × 0.5 = 50.
  View::animate(1.0, 0.5, AnimationOption::kCurveLinear, [&] { late->setFrame(Rect(100, 0, 10, 10)); });
  env.fastForwardBy(0.25);
  EXPECT_EQ(x(late), 0);
  EXPECT_TRUE(late->layer()->isMoving());
  env.fastForwardBy(0.75);
  EXPECT_NEAR(x(late), 50, 0.01);
  // Runs the delayed animation to its end before the spring cases.
  env.fastForwardBy(0.5);

  struct Spring {
    double damping, velocity;
    bool overshoots;
  };
  std::vector<double> early;
  // Damping 0.3 should pass 100; critically damped 1.0 should not, with or without an initial
  // velocity.
  for (const Spring s : {Spring{0.3, 0, true}, Spring{1.0, 0, false}, Spring{1.0, 8, false}}) {
    SCOPED_TRACE(s.damping);
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    View::animateWithSpring(1.0, 0, s.damping, s.velocity, 0, [&] { v->setFrame(Rect(100, 0, 10, 10)); });
    double highest = 0;
    // The first sample, at 0.02 s, goes into early to compare starting speeds; the loop takes the
    // highest of the samples from 0.02 s to 0.98 s and ends at 1.0 s in all.
    env.fastForwardBy(0.02);
    early.push_back(x(v));
    for (int i = 1; i < 50; ++i) {
      highest = std::max(highest, x(v));
      env.fastForwardBy(0.02);
    }
    // More than 2 past the end of 100 counts as an overshoot.
    EXPECT_EQ(highest > 102, s.overshoots) << highest;
    EXPECT_NEAR(x(v), 100, 0.01);  // at rest at the end
  }
  // early[1] and early[2] are the two critically damped springs, without and with initial
  // velocity.
  EXPECT_GT(early[2], early[1] + 5);  // thrown at 8 distances a second, it starts faster

  auto twice = std::make_shared<View>(Rect(0, 0, 10, 10));
  View::animate(1.0, 0, AnimationOption::kCurveLinear, [&] { twice->setFrame(Rect(100, 0, 10, 10)); });
  env.fastForwardBy(0.5);
  View::animate(1.0, 0, AnimationOption::kCurveLinear, [&] { twice->setFrame(Rect(200, 0, 10, 10)); });
  // Model 200, less the first's remaining 50 and the second's full 100, gives 50; half a second
  // later the first has nothing left and the second has 50, so the picture shows 150.
  EXPECT_NEAR(x(twice), 50, 0.01);  // where the first had got
  env.fastForwardBy(0.5);
  EXPECT_NEAR(x(twice), 150, 0.01);  // the first's change gone, half the second's left
  env.fastForwardBy(0.5);
  EXPECT_NEAR(x(twice), 200, 0.01);
}

// A transition added to a layer moves its new content in linearly: a push from its side, a whole
// size away at the start; a fade brings it up from nothing.
TEST(AnimationPresentation, ALayerTransitionMovesOrFadesTheNewContentIn) {
  ::testing::TaskEnvironment env;
  auto label = std::make_shared<View>(Rect(0, 100, 200, 40));
  Transition push;
  push.type = Transition::Type::Push;
  push.subtype = Transition::Subtype::FromBottom;
  push.duration = 0.6;
  label->layer()->add(push, kCATransition);
  auto faded = std::make_shared<View>(Rect(0, 0, 10, 10));
  faded->layer()->add(Transition{}, kCATransition);  // a fade of 0.25 s
  // At the start the label is shifted a full height of 40 below its model top of 100, so 140.
  EXPECT_EQ(label->layer()->presentation().frame.minY(), 140);
  env.fastForwardBy(0.15);
  // 0.15 s is a quarter of 0.6 s and the push is linear, so 140 − 40 × 0.25 = 130; the 0.25 s fade
  // is 0.15 / 0.25 = 0.6 done.
  EXPECT_NEAR(label->layer()->presentation().frame.minY(), 130, 1e-9);
  EXPECT_NEAR(faded->layer()->presentation().opacity, 0.6, 1e-6);
  env.fastForwardBy(0.45);
  // At 0.6 s both transitions have ended, and the label is back at its model frame.
  EXPECT_EQ(label->layer()->presentation().frame, Rect(0, 100, 200, 40));
  EXPECT_EQ(faded->layer()->presentation().opacity, 1);
  EXPECT_FALSE(label->layer()->isMoving());
}

// Touches go by the model, as on the phone: a view sliding in is hit where it will rest.
TEST(AnimationPresentation, HitTestingFollowsTheModel) {
  ::testing::TaskEnvironment env;
  auto root = std::make_shared<View>(Rect(0, 0, 400, 100));
  auto card = std::make_shared<View>(Rect(0, 0, 100, 100));
  root->addSubview(card);
  // Halfway through, the card is drawn at x 150, but its model frame starts at 300, so a touch at
  // 350 hits the card and one at 150 falls through to the root.
  View::animate(1.0, 0, AnimationOption::kCurveLinear, [&] { card->setFrame(Rect(300, 0, 100, 100)); });
  env.fastForwardBy(0.5);
  EXPECT_EQ(root->hitTest({350, 50}), card);
  EXPECT_EQ(root->hitTest({150, 50}), root);
}

// The view's 2-D transform and the layer's 3-D transform read and write one value in both
// directions.
TEST(ViewTransformStore, ViewAndLayerShareOneTransform) {
  ::testing::TaskEnvironment env;
  auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
  v->setTransform(AffineTransform::translation(0, 30));
  // A 2-D translation reads back on the layer as the 3-D translation with zero z.
  EXPECT_EQ(v->layer()->transform(), Transform3D::makeTranslation(0, 30, 0));
  v->layer()->setTransform(Transform3D::makeScale(0.1, 0.1, 1));
  EXPECT_EQ(v->transform(), AffineTransform::scale(0.1, 0.1));
  // A 3-D transform on the layer reads back as its 2-D part; identity clears both.
  Transform3D flip = Transform3D::rotate(Transform3D::identity(), M_PI / 2, 0, 1, 0);
  // A quarter turn about y puts terms in z, so the layer transform is no longer affine.
  v->layer()->setTransform(flip);
  EXPECT_FALSE(v->layer()->transform().isAffine());
  v->setTransform(AffineTransform::identity());
  EXPECT_TRUE(v->layer()->transform().isIdentity());
}

}  // namespace
}  // namespace ui
