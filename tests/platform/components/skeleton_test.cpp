/*
 * Checks the skeleton placeholder helpers on a plain view. Showing does nothing until the view is
 * marked skeletonable. A marked view gets a flat placeholder in the given colour, covering its
 * bounds above its subviews and shown with a 0.25 s cross-dissolve. The animated gradient form
 * replaces the flat one rather than stacking on it.
 */
#include "platform/components/skeleton.h"

#include <gtest/gtest.h>

#include "platform/testing/task_environment.h"
#include "platform/ui/animation.h"

namespace {

class SkeletonTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
  std::shared_ptr<ui::View> view_ = std::make_shared<ui::View>(ui::Rect{{0, 0}, {120, 40}});
};

TEST_F(SkeletonTest, OnlyAMarkedViewShowsAPlaceholder) {
  components::showSkeleton(*view_, ui::Color::gray());
  EXPECT_FALSE(components::isSkeletonActive(*view_));

  components::setSkeletonable(*view_, true);
  components::showSkeleton(*view_, ui::Color::gray());
  auto placeholder = components::skeletonOf(*view_);
  ASSERT_TRUE(placeholder);
  EXPECT_FALSE(placeholder->isGradient);
  EXPECT_EQ(placeholder->backgroundColor(), ui::Color::gray());
  EXPECT_EQ(placeholder->frame(), view_->bounds());
  // Kept above the content.
  EXPECT_EQ(view_->subviews().back(), placeholder);

  auto record = ui::animation::last();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->kind, ui::AnimationRecord::Kind::Transition);
  EXPECT_DOUBLE_EQ(record->duration, 0.25);
  EXPECT_EQ(record->options, ui::AnimationOption::kTransitionCrossDissolve);
}

TEST_F(SkeletonTest, GradientReplacesThePlainOneAndHideRemovesIt) {
  components::setSkeletonable(*view_, true);
  components::showSkeleton(*view_, ui::Color::gray());
  components::showAnimatedGradientSkeleton(*view_);
  // Exactly one subview: the gradient replaced the grey placeholder instead of adding a second.
  ASSERT_EQ(view_->subviews().size(), 1u);
  EXPECT_TRUE(components::skeletonOf(*view_)->isGradient);
  EXPECT_TRUE(components::skeletonOf(*view_)->animated);

  components::hideSkeleton(*view_);
  EXPECT_FALSE(components::isSkeletonActive(*view_));
  EXPECT_TRUE(view_->subviews().empty());
  // Unmarking the view stops even the gradient form from appearing.
  components::setSkeletonable(*view_, false);
  components::showAnimatedGradientSkeleton(*view_);
  EXPECT_FALSE(components::isSkeletonActive(*view_));
}

}  // namespace
