#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/task_environment.h"
#include "platform/ui/animation.h"
#include "platform/ui/view.h"

namespace ui {
namespace {

class AnimationTest : public ::testing::Test {
 protected:
  ::testing::TaskEnvironment env;
  std::shared_ptr<View> view = std::make_shared<View>(Rect(0, 0, 100, 40));
  std::vector<bool> calls;
  AnimationCompletion record() {
    return [this](bool finished) { calls.push_back(finished); };
  }
};

TEST_F(AnimationTest, EndStateAtOnceCompletionAfterDelayPlusDurationExactlyOnce) {
  view->setAlpha(0);
  View::animate(0.5, 0.25, AnimationOption::kCurveEaseOut, [&] { view->setAlpha(1); }, record());
  EXPECT_EQ(view->alpha(), 1);  // the model value moves at once
  auto rec = animation::last();
  ASSERT_TRUE(rec);
  ASSERT_EQ(rec->changes.size(), 1u);
  EXPECT_EQ(rec->changes[0].keyPath, "opacity");
  EXPECT_EQ(std::any_cast<float>(rec->changes[0].from), 0.0f);
  EXPECT_EQ(rec->options, AnimationOption::kCurveEaseOut);

  env.fastForwardBy(0.749);
  EXPECT_TRUE(calls.empty());
  env.fastForwardBy(0.001);
  EXPECT_EQ(calls, std::vector<bool>{true});
  env.fastForwardBy(10.0);
  EXPECT_EQ(calls, std::vector<bool>{true});
  EXPECT_EQ(animation::last()->finished, true);
  EXPECT_TRUE(view->layer()->animationKeys().empty());
}

TEST_F(AnimationTest, RemovedFirstCompletesUnfinishedOnTheNextTurnAndNeverAgain) {
  View::animate(1.0, [&] { view->setTransform(AffineTransform::scale(0.1, 0.1)); }, record());
  EXPECT_EQ(view->layer()->animationKeys(), std::vector<std::string>{"transform"});
  view->layer()->removeAllAnimations();
  EXPECT_TRUE(calls.empty());  // not inside the remove call
  env.runUntilIdle();
  EXPECT_EQ(calls, std::vector<bool>{false});
  env.fastForwardBy(2.0);
  EXPECT_EQ(calls, std::vector<bool>{false});
}

TEST_F(AnimationTest, AdditiveSecondAnimationDoesNotCutTheFirstShort) {
  std::vector<int> order;
  View::animate(1.0, [&] { view->setAlpha(0.2); }, [&](bool f) { order.push_back(f ? 1 : -1); });
  View::animate(0.3, [&] { view->setAlpha(0.8); }, [&](bool f) { order.push_back(f ? 2 : -2); });
  EXPECT_EQ(view->alpha(), 0.8f);
  EXPECT_EQ(view->layer()->animationKeys().size(), 2u);
  env.fastForwardBy(1.0);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST_F(AnimationTest, NoChangesStillCompletesAfterTheDurationAndZeroDurationOnALaterTurn) {
  View::animate(0.4, [] {}, record());
  View::animate(0, [] {}, record());
  EXPECT_TRUE(calls.empty());
  env.runUntilIdle();
  EXPECT_EQ(calls, std::vector<bool>{true});
  env.fastForwardBy(0.4);
  EXPECT_EQ(calls, (std::vector<bool>{true, true}));
}

TEST_F(AnimationTest, RepeatingAnimationEndsOnlyByRemoval) {
  View::animate(0.5, 0, AnimationOption::kRepeat | AnimationOption::kCurveLinear,
                [&] { view->setTransform(AffineTransform::translation(10, 0)); }, record());
  env.fastForwardBy(60.0);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(animation::runningCount(), 1u);
  view->layer()->removeAnimation("transform");
  env.runUntilIdle();
  EXPECT_EQ(calls, std::vector<bool>{false});
  EXPECT_EQ(animation::runningCount(), 0u);
}

TEST_F(AnimationTest, SpringAndTransitionAreRecordedWithTheirParameters) {
  View::animateWithSpring(0.6, 0.1, 0.5, 0.7, AnimationOption::kCurveEaseOut,
                          [&] { view->setTransform(AffineTransform::identity()); });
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
  View::performWithoutAnimation([&] { view->setAlpha(0.5); });
  EXPECT_FALSE(animation::last());
  View::animate(0.2, [&] { View::performWithoutAnimation([&] { view->setAlpha(0.1); }); });
  EXPECT_TRUE(animation::last()->changes.empty());
}

TEST(ViewTransformStore, ViewAndLayerShareOneTransform) {
  ::testing::TaskEnvironment env;
  auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
  v->setTransform(AffineTransform::translation(0, 30));
  EXPECT_EQ(v->layer()->transform(), Transform3D::makeTranslation(0, 30, 0));
  v->layer()->setTransform(Transform3D::makeScale(0.1, 0.1, 1));
  EXPECT_EQ(v->transform(), AffineTransform::scale(0.1, 0.1));
  // A 3-D transform on the layer reads back as its 2-D part; identity clears both.
  Transform3D flip = Transform3D::rotate(Transform3D::identity(), M_PI / 2, 0, 1, 0);
  v->layer()->setTransform(flip);
  EXPECT_FALSE(v->layer()->transform().isAffine());
  v->setTransform(AffineTransform::identity());
  EXPECT_TRUE(v->layer()->transform().isIdentity());
}

}  // namespace
}  // namespace ui
