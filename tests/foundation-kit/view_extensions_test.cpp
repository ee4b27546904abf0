/*
 * Checks the view helpers that style layers, build masks and gradients, run entrance animations,
 * manage shadows and render snapshots. Most tests share a 200 by 100 view from the fixture and
 * read back the layer's properties, mask or sublayers after each call. Corner rounding is applied
 * on a later run-loop turn, so those tests run the task environment before looking. The animation
 * tests inspect the recorded animation and advance the fake clock to see when completion handlers
 * fire. Several helpers replace the layer's single mask, so the order of calls decides which mask
 * survives.
 */
#include "foundation-kit/view_extensions.h"

#include <gtest/gtest.h>

#include <numbers>

#include "platform/testing/task_environment.h"
#include "platform/ui/image_view.h"
#include "platform/ui/layer.h"

namespace lumora {
namespace {

class ViewExtensionsTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
  // Frame origin 10,20: masks built on this view are expected in its own bounds, 0,0,200,100.
  std::shared_ptr<ui::View> view = std::make_shared<ui::View>(ui::Rect(10, 20, 200, 100));
};

TEST_F(ViewExtensionsTest, CornerRadiusClipsEvenAtZeroAndBorderNeverClips) {
  // Radius zero still turns clipping on, so clipping does not depend on the radius being positive.
  setCornerRadius(*view, 0);
  EXPECT_TRUE(view->layer()->masksToBounds());
  setCornerRadius(*view, 12);
  EXPECT_EQ(cornerRadius(*view), 12);

  auto other = std::make_shared<ui::View>(ui::Rect(0, 0, 10, 10));
  setBorder(*other, ui::Color::red(), 8, 2);
  // setBorder on a view with no radius set leaves clipping off even though it sets a corner radius
  // of 8 itself.
  EXPECT_FALSE(other->layer()->masksToBounds());
  EXPECT_EQ(other->layer()->cornerRadius(), 8);
  EXPECT_EQ(other->layer()->borderColor(), ui::Color::red());
  EXPECT_EQ(other->layer()->borderWidth(), 2);
  // Once setCornerRadius has turned clipping on, a later setBorder does not turn it back off.
  setCornerRadius(*other, 4);
  setBorder(*other, ui::Color::blue(), 8, 2);
  EXPECT_TRUE(other->layer()->masksToBounds());
}

TEST_F(ViewExtensionsTest, RoundCornersUsesTheBoundsOfTheNextTurn) {
  roundCorners(view, ui::RectCorner::TopLeft | ui::RectCorner::TopRight, 20);
  // No mask yet: the rounding is queued, not applied during the call.
  EXPECT_FALSE(view->layer()->mask());
  view->setFrame(ui::Rect(0, 0, 300, 80));  // laid out before the queued work runs
  env.runUntilIdle();
  auto mask = std::dynamic_pointer_cast<ui::ShapeLayer>(view->layer()->mask());
  ASSERT_TRUE(mask && mask->path);
  // The path matches the frame set after the call, 300 by 80, so the bounds are read only when the
  // queued work runs.
  EXPECT_EQ(mask->path->bounds(), ui::Rect(0, 0, 300, 80));
  EXPECT_FALSE(mask->path->contains({1, 1}));    // top corner rounded
  EXPECT_TRUE(mask->path->contains({1, 79}));    // bottom corner square
  EXPECT_TRUE(mask->path->contains({299, 79}));

  // A later synchronous mask is replaced when the queued rounding lands.
  roundCorners(view, ui::RectCorner::AllCorners, 5);
  // applyFade sets a gradient mask at once; the queued rounding then runs and replaces it with a
  // shape mask.
  applyFade(*view, UIViewFadeStyle::top, 0.2);
  env.runUntilIdle();
  EXPECT_TRUE(std::dynamic_pointer_cast<ui::ShapeLayer>(view->layer()->mask()));
}

TEST_F(ViewExtensionsTest, FadeMasks) {
  struct Case {
    UIViewFadeStyle style;
    std::vector<ui::Color> colors;
    std::optional<std::vector<double>> locations;
    ui::Point start, end;
  };
  const ui::Color w = ui::Color::white(), c = ui::Color::clear();
  // Single-edge fades go from white to clear starting 0.3 in from the faded edge (0.7 or 0.3 on
  // that axis); the two-sided styles fade both ends, with inner stops at the fraction and at one
  // minus it.
  const Case cases[] = {
      {UIViewFadeStyle::bottom, {w, c}, std::nullopt, {0.5, 0.7}, {0.5, 1}},
      {UIViewFadeStyle::top, {w, c}, std::nullopt, {0.5, 0.3}, {0.5, 0}},
      {UIViewFadeStyle::left, {w, c}, std::nullopt, {0.3, 0.5}, {0, 0.5}},
      {UIViewFadeStyle::right, {w, c}, std::nullopt, {0.7, 0.5}, {1, 0.5}},
      {UIViewFadeStyle::vertical, {c, w, w, c}, std::vector<double>{0, 0.3, 0.7, 1}, {0.5, 0}, {0.5, 1}},
      {UIViewFadeStyle::horizontal, {c, w, w, c}, std::vector<double>{0, 0.3, 0.7, 1}, {0, 0.5}, {1, 0.5}},
  };
  for (const auto& k : cases) {
    applyFade(*view, k.style, 0.3);
    auto g = std::dynamic_pointer_cast<ui::GradientLayer>(view->layer()->mask());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->colors, k.colors);
    ASSERT_EQ(g->locations.has_value(), k.locations.has_value());
    if (k.locations) {
      for (size_t i = 0; i < 4; ++i) EXPECT_NEAR((*g->locations)[i], (*k.locations)[i], 1e-12);
    }
    EXPECT_NEAR(g->startPoint.x, k.start.x, 1e-12);
    EXPECT_NEAR(g->startPoint.y, k.start.y, 1e-12);
    EXPECT_EQ(g->endPoint, k.end);
    // The gradient's frame is the view's bounds, not its frame at 10,20.
    EXPECT_EQ(g->frame(), ui::Rect(0, 0, 200, 100));
  }
  // A fraction of 0.5 makes both inner stops meet at 0.5, leaving no fully opaque band between
  // them.
  applyFade(*view, UIViewFadeStyle::vertical, 0.5);
  auto g = std::dynamic_pointer_cast<ui::GradientLayer>(view->layer()->mask());
  EXPECT_EQ(*g->locations, (std::vector<double>{0, 0.5, 0.5, 1}));
}

TEST_F(ViewExtensionsTest, GradientsStackTheLatestLowest) {
  // A plain sublayer is added first so the test can see that gradients go beneath existing
  // sublayers.
  view->layer()->addSublayer(std::make_shared<ui::Layer>());
  applyGradient(*view, ui::Color::red(), std::nullopt, ui::Color::blue(), GradientDirection::bottomLeftToTopRight);
  applyGradient(*view, ui::Color::red(), ui::Color::green(), ui::Color::blue(), GradientDirection::horizontal);
  const auto& subs = view->layer()->sublayers();
  // Three sublayers: the newest gradient sits at index 0, the earlier one at index 1, and the
  // plain layer above both.
  ASSERT_EQ(subs.size(), 3u);
  auto lowest = std::dynamic_pointer_cast<ui::GradientLayer>(subs[0]);
  auto second = std::dynamic_pointer_cast<ui::GradientLayer>(subs[1]);
  ASSERT_TRUE(lowest && second);
  EXPECT_EQ(lowest->colors.size(), 3u);
  // A middle colour adds a stop at 0.5; without one there are only stops at 0 and 1.
  EXPECT_EQ(*lowest->locations, (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(lowest->startPoint, (ui::Point{0, 0.5}));
  EXPECT_EQ(*second->locations, (std::vector<double>{0, 1}));
  EXPECT_EQ(second->startPoint, (ui::Point{0, 1}));
  EXPECT_EQ(second->endPoint, (ui::Point{1, 0}));
}

TEST_F(ViewExtensionsTest, EntranceAnimationsStartStateEndStateAndCompletionTime) {
  struct Case {
    TransitionAnimation preset;
    ui::AffineTransform start;
    bool fadesIn;
    ui::AnimationRecord::Kind kind;
    double damping, velocity;
    ui::AnimationOptions options;
  };
  using Kind = ui::AnimationRecord::Kind;
  // Slides start a full view width (200) or height (100) away; every preset but scale fades in
  // from transparent, and scale alone uses a spring with ease-out.
  const Case cases[] = {
      {TransitionAnimation::fade, {}, true, Kind::Standard, 0, 0, ui::AnimationOption::kNone},
      {TransitionAnimation::slideFromLeft, ui::AffineTransform::translation(-200, 0), true, Kind::Standard, 0, 0, 0},
      {TransitionAnimation::slideFromRight, ui::AffineTransform::translation(200, 0), true, Kind::Standard, 0, 0, 0},
      {TransitionAnimation::slideUp, ui::AffineTransform::translation(0, 100), true, Kind::Standard, 0, 0, 0},
      {TransitionAnimation::slideDown, ui::AffineTransform::translation(0, -100), true, Kind::Standard, 0, 0, 0},
      {TransitionAnimation::scale, ui::AffineTransform::scale(0.1, 0.1), false, Kind::Spring, 0.5, 0.7,
       ui::AnimationOption::kCurveEaseOut},
  };
  for (const auto& k : cases) {
    auto v = std::make_shared<ui::View>(ui::Rect(0, 0, 200, 100));
    v->setAlpha(1);
    ui::animation::clearRecords();
    int completions = 0;
    // Duration 0.4 with a counting completion, so the checks below can tell when and how often it
    // fires.
    animateTransition(v, k.preset, 0.4, [&] { ++completions; });
    auto record = ui::animation::last();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->kind, k.kind);
    EXPECT_DOUBLE_EQ(record->duration, 0.4);
    EXPECT_EQ(record->delay, 0);
    EXPECT_EQ(record->options, k.options);
    EXPECT_EQ(record->damping, k.damping);
    EXPECT_EQ(record->velocity, k.velocity);
    // The start state is what the animation runs from; the model holds the end state at once.
    auto transforms = record->changesOf(v->layer(), "transform");
    if (!k.start.isIdentity()) {
      ASSERT_EQ(transforms.size(), 1u);
      EXPECT_TRUE(std::any_cast<ui::Transform3D>(transforms[0].from).approximatelyEquals(
          ui::Transform3D::makeAffine(k.start)));
    }
    auto opacity = record->changesOf(v->layer(), "opacity");
    ASSERT_EQ(opacity.size(), k.fadesIn ? 1u : 0u);
    if (k.fadesIn) {
      EXPECT_EQ(std::any_cast<float>(opacity[0].from), 0.0f) << "fades in from transparent";
      EXPECT_EQ(std::any_cast<float>(opacity[0].to), 1.0f);
    }
    EXPECT_TRUE(v->transform().isIdentity());
    EXPECT_EQ(v->alpha(), 1);

    // 0.39 is just short of the duration and 0.41 just past it; the long wait afterwards shows the
    // completion does not fire a second time.
    env.fastForwardBy(0.39);
    EXPECT_EQ(completions, 0);
    env.fastForwardBy(0.02);
    EXPECT_EQ(completions, 1);
    env.fastForwardBy(5.0);
    EXPECT_EQ(completions, 1);
  }
}

TEST_F(ViewExtensionsTest, FlipUsesThePerspectiveRotationAndLeavesAlpha) {
  view->setAlpha(0.5);
  bool done = false;
  // Flip is a spring with damping 0.7 and velocity 0.5 that starts from a quarter turn about y
  // with perspective; alpha is not animated, so 0.5 stays 0.5.
  animateTransition(view, TransitionAnimation::flip, 1.0, [&] { done = true; });
  auto record = ui::animation::last();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->kind, ui::AnimationRecord::Kind::Spring);
  EXPECT_EQ(record->damping, 0.7);
  EXPECT_EQ(record->velocity, 0.5);
  EXPECT_EQ(record->options, ui::AnimationOption::kNone);
  auto changes = record->changesOf(view->layer(), "transform");
  ASSERT_EQ(changes.size(), 1u);
  ui::Transform3D p;
  // m34 of -0.002 is the perspective term the expected start transform is built from.
  p.m34 = -0.002;
  EXPECT_TRUE(std::any_cast<ui::Transform3D>(changes[0].from)
                  .approximatelyEquals(ui::Transform3D::rotate(p, std::numbers::pi / 2, 0, 1, 0)));
  // A quarter turn about y leaves m34 in m14 (the row-vector convention).
  EXPECT_NEAR(std::any_cast<ui::Transform3D>(changes[0].from).m14, 0.002, 1e-12);
  EXPECT_TRUE(view->layer()->transform().isIdentity());
  EXPECT_EQ(view->alpha(), 0.5);
  env.fastForwardBy(1.0);
  EXPECT_TRUE(done);
}

TEST_F(ViewExtensionsTest, InterruptedEntranceStillCompletesOnce) {
  int completions = 0;
  animateTransition(view, TransitionAnimation::slideUp, 2.0, [&] { ++completions; });
  // Removing the animations before they finish must still deliver the completion, and only once,
  // even after the original two seconds have passed.
  view->layer()->removeAllAnimations();
  env.runUntilIdle();
  EXPECT_EQ(completions, 1);
  env.fastForwardBy(3.0);
  EXPECT_EQ(completions, 1);
  // No completion given: nothing to call, nothing left behind.
  animateTransition(view, TransitionAnimation::fade, 0.1);
  env.fastForwardBy(0.2);
  // Without a completion handler no timer or task is left queued once the fade ends.
  EXPECT_EQ(env.pendingTaskCount(), 0u);
}

TEST_F(ViewExtensionsTest, ArchedMasks) {
  // The frame is reset to the origin; the mask frame checked below equals these bounds.
  view->setFrame(ui::Rect(0, 0, 200, 100));
  applyCurvedTopMask(*view);  // e = 25: ellipse (−12.5, 0, 225, 100)
  auto top = std::dynamic_pointer_cast<ui::ShapeLayer>(view->layer()->mask());
  ASSERT_TRUE(top && top->path);
  EXPECT_EQ(top->frame(), ui::Rect(0, 0, 200, 100));
  EXPECT_FALSE(top->path->contains({1, 1}));    // the arch cuts the top corner
  EXPECT_TRUE(top->path->contains({100, 1}));   // but not the middle
  EXPECT_TRUE(top->path->contains({1, 99}));    // bottom corners stay square

  applyCurvedBottomMask(*view, 2);  // e = 100: ellipse (−50, 0, 300, 100)
  auto bottom = std::dynamic_pointer_cast<ui::ShapeLayer>(view->layer()->mask());
  // The curved bottom mask is the vertical mirror: the top corner stays inside and the bottom
  // corner is cut.
  EXPECT_TRUE(bottom->path->contains({1, 1}));
  EXPECT_TRUE(bottom->path->contains({1, 60}));  // wider ellipse still covers it
  EXPECT_FALSE(bottom->path->contains({1, 99}));
}

TEST_F(ViewExtensionsTest, ShadowsAddedAndRemoved) {
  setCornerRadius(*view, 4);
  addShadow(*view, ui::Color::black(), 0.3f, {0, 2}, 6);
  auto& layer = *view->layer();
  // addShadow turns off the clipping that setCornerRadius turned on.
  EXPECT_FALSE(layer.masksToBounds());
  EXPECT_EQ(layer.shadowOpacity(), 0.3f);
  EXPECT_EQ(layer.shadowOffset(), (ui::Size{0, 2}));
  EXPECT_EQ(layer.shadowRadius(), 6);

  // addOuterShadow supplies a ring-shaped shadow path around the view, zero offset and the new
  // colour, and its radius of 5 replaces the 6 from addShadow.
  addOuterShadow(*view, ui::Color::red(), 5, 0.8f);
  ASSERT_TRUE(layer.shadowPath());
  EXPECT_TRUE(layer.shadowPath()->contains({-3, 50}));   // in the ring
  EXPECT_FALSE(layer.shadowPath()->contains({100, 50})); // nothing under the view
  EXPECT_EQ(layer.shadowOffset(), (ui::Size{0, 0}));
  EXPECT_EQ(layer.shadowColor(), ui::Color::red());

  // removeShadow clears colour, opacity and path but keeps the radius.
  removeShadow(*view);
  EXPECT_EQ(layer.shadowColor(), ui::Color::clear());
  EXPECT_EQ(layer.shadowOpacity(), 0);
  EXPECT_FALSE(layer.shadowPath());
  EXPECT_EQ(layer.shadowRadius(), 5);  // left as it was
}

TEST_F(ViewExtensionsTest, SnapshotPaintsTheHierarchy) {
  auto root = std::make_shared<ui::View>(ui::Rect(50, 50, 20, 10));
  root->setBackgroundColor(ui::Color::red());
  auto child = std::make_shared<ui::View>(ui::Rect(10, 0, 10, 10));
  child->setBackgroundColor(ui::Color::blue());
  root->addSubview(child);
  auto hidden = std::make_shared<ui::View>(ui::Rect(0, 0, 5, 5));
  hidden->setBackgroundColor(ui::Color::green());
  hidden->setHidden(true);
  root->addSubview(hidden);
  // The hidden green child at 0,0 does not cover pixel 2,2, which stays red; the blue child,
  // offset 10 in x, shows at 15,5; the image has the root's size, with its origin of 50,50
  // ignored.
  auto image = snapshotImage(*root);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (ui::Size{20, 10}));
  EXPECT_EQ(image->pixelColor(2, 2), ui::Color::red());
  EXPECT_EQ(image->pixelColor(15, 5), ui::Color::blue());
}

}  // namespace
}  // namespace lumora
