/*
 * Checks the geometry value types against exact or near-exact numbers: Transform3D rotation,
 * concatenation order and its affine round trip, AffineTransform inversion, Rect inset,
 * standardising, containment and intersection, and BezierPath hit testing under the non-zero and
 * even-odd fill rules, together with reversal. The builders ring, archedTop and twoSameWay make
 * compound paths whose winding decides each contains result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/bezier_path.h"
#include "platform/ui/geometry.h"

namespace ui {
namespace {

TEST(Transform3DTest, FlipFromPerspectiveRotatedAboutVerticalAxis) {
  // Identity with perspective, then a quarter turn about y: the rotation applies first, so the
  // perspective lands in m14 (row-vector convention), not m34.
  Transform3D t;
  t.m34 = -0.002;
  Transform3D flip = Transform3D::rotate(t, M_PI / 2, 0, 1, 0);
  EXPECT_NEAR(flip.m11, 0, 1e-12);
  // A quarter turn about y swaps x and z: m13 = −1 and m31 = 1, while the cosine terms m11 and m33
  // are 0.
  EXPECT_NEAR(flip.m13, -1, 1e-12);
  EXPECT_NEAR(flip.m31, 1, 1e-12);
  EXPECT_NEAR(flip.m33, 0, 1e-12);
  EXPECT_NEAR(flip.m14, 0.002, 1e-12);
  EXPECT_NEAR(flip.m34, 0, 1e-12);
  EXPECT_NEAR(flip.m44, 1, 1e-12);
  EXPECT_FALSE(flip.isAffine());
}

TEST(Transform3DTest, RotationAboutZMatchesTheAffineRotation) {
  Transform3D r = Transform3D::makeRotation(0.3, 0, 0, 1);
  // A rotation about z has no z or perspective terms, so rebuilding it from its affine part gives
  // the same matrix.
  ASSERT_TRUE(Transform3D::makeAffine(r.affineTransform()).approximatelyEquals(r));
  AffineTransform a = AffineTransform::rotation(0.3);
  EXPECT_NEAR(r.affineTransform().b, a.b, 1e-12);
  EXPECT_NEAR(r.affineTransform().c, a.c, 1e-12);
  // A zero axis is no rotation at all.
  EXPECT_TRUE(Transform3D::makeRotation(1.0, 0, 0, 0).isIdentity());
}

TEST(Transform3DTest, AffineRoundTripAndConcatOrder) {
  AffineTransform move = AffineTransform::translation(10, -4);
  AffineTransform grow = AffineTransform::scale(2, 3);
  Transform3D t = Transform3D::makeAffine(move);
  EXPECT_TRUE(t.isAffine());
  EXPECT_EQ(t.affineTransform(), move);
  // concat(a, b) applies a first: (1, 1) moves to (11, -3), then scales to (22, -9).
  Transform3D both = Transform3D::concat(Transform3D::makeAffine(move), Transform3D::makeAffine(grow));
  Point p = both.affineTransform().apply(Point{1, 1});
  EXPECT_EQ(p, (Point{22, -9}));
  // AffineTransform's concatenating keeps the same order as Transform3D::concat.
  EXPECT_EQ(move.concatenating(grow), both.affineTransform());
  // translatedBy puts the new step first, as the platform's Translate does.
  EXPECT_EQ(grow.translatedBy(1, 1).apply(Point{0, 0}), (Point{2, 3}));
}

TEST(AffineTransformTest, InverseUndoesAndSingularStaysPut) {
  // Rotate, then translate; the inverse applied after the transform must give back (3, −2).
  AffineTransform t = AffineTransform::rotation(0.7).concatenating(AffineTransform::translation(5, 6));
  Point p = t.inverted().apply(t.apply(Point{3, -2}));
  EXPECT_NEAR(p.x, 3, 1e-9);
  EXPECT_NEAR(p.y, -2, 1e-9);
  // A scale of 0 in x has no inverse, and inverted returns the transform unchanged.
  AffineTransform flat = AffineTransform::scale(0, 1);
  EXPECT_EQ(flat.inverted(), flat);
}

TEST(RectTest, InsetStandardiseAndContainment) {
  Rect r(10, 20, 100, 50);
  // Inset by 5 and 10: origin (15, 30) and size 100 − 10 by 50 − 20.
  EXPECT_EQ(r.insetBy(5, 10), Rect(15, 30, 90, 30));
  // A negative inset grows the rectangle by the same amounts.
  EXPECT_EQ(r.insetBy(-5, -5), Rect(5, 15, 110, 60));
  // A width of −4 from x 10 spans 6 to 10, and a height of −6 from y 10 spans 4 to 10.
  EXPECT_EQ(Rect(10, 10, -4, -6).standardized(), Rect(6, 4, 4, 6));
  EXPECT_TRUE(r.contains({10, 20}));
  EXPECT_FALSE(r.contains({110, 20}));  // the far edge is outside
  // The overlap runs from (100, 60) to r's far corner (110, 70).
  EXPECT_EQ(r.intersection(Rect(100, 60, 50, 50)), Rect(100, 60, 10, 10));
}

struct ContainsCase {
  const char* name;
  BezierPath path;
  Point point;
  bool inside;
};

BezierPath ring() {
  // Outer-shadow shape: a grown rectangle with the bounds appended in reverse.
  BezierPath p = BezierPath::rect(Rect(-5, -5, 110, 60));
  // Reversed, the inner rectangle winds the other way, so inside it the windings cancel to zero,
  // while the 5-point band keeps a winding of one.
  p.append(BezierPath::rect(Rect(0, 0, 100, 50)).reversing());
  return p;
}

BezierPath archedTop() {
  // Curved top mask: lower half rectangle plus the inscribed ellipse, same winding.
  BezierPath p = BezierPath::rect(Rect(0, 50, 100, 50));
  // The ellipse winds the same way as the rectangle; the top corners lie outside both shapes, and
  // the bottom ones lie in the rectangle.
  p.append(BezierPath::ovalIn(Rect(-10, 0, 120, 100)));
  return p;
}

BezierPath twoSameWay() {
  BezierPath p = BezierPath::rect(Rect(0, 0, 100, 100));
  // Both rectangles wind the same way, so the centre has a winding of 2.
  p.append(BezierPath::rect(Rect(25, 25, 50, 50)));
  return p;
}

TEST(BezierPathTest, ContainsFollowsTheNonZeroRule) {
  const ContainsCase cases[] = {
      {"inside rect", BezierPath::rect(Rect(0, 0, 10, 10)), {5, 5}, true},
      {"outside rect", BezierPath::rect(Rect(0, 0, 10, 10)), {11, 5}, false},
      {"oval centre", BezierPath::ovalIn(Rect(0, 0, 100, 50)), {50, 25}, true},
      {"oval bounding-box corner", BezierPath::ovalIn(Rect(0, 0, 100, 50)), {3, 3}, false},
      {"rounded corner cut", BezierPath::roundedRect(Rect(0, 0, 100, 100), RectCorner::TopLeft, {20, 20}), {2, 2}, false},
      {"square corner kept", BezierPath::roundedRect(Rect(0, 0, 100, 100), RectCorner::TopLeft, {20, 20}), {98, 2}, true},
      {"ring band", ring(), {-2, 20}, true},
      {"ring hole", ring(), {50, 25}, false},
      {"arch top corner", archedTop(), {1, 1}, false},
      {"arch bottom corner", archedTop(), {1, 99}, true},
      {"nested same winding", twoSameWay(), {50, 50}, true},
  };
  // The case name is printed on failure.
  for (const auto& c : cases) EXPECT_EQ(c.path.contains(c.point), c.inside) << c.name;

  BezierPath evenOdd = twoSameWay();
  // Even-odd counts crossings: the centre's winding of 2 is even, so it is outside, while (10, 10)
  // lies only in the outer rectangle.
  evenOdd.usesEvenOddFillRule = true;
  EXPECT_FALSE(evenOdd.contains({50, 50}));
  EXPECT_TRUE(evenOdd.contains({10, 10}));
}

TEST(BezierPathTest, ReversingKeepsTheShapeAndTwiceIsTheOriginal) {
  // Two rounded corners with an 8-point radius.
  BezierPath p = BezierPath::roundedRect(Rect(0, 0, 80, 40), RectCorner::TopLeft | RectCorner::BottomRight, {8, 8});
  BezierPath r = p.reversing();
  EXPECT_EQ(r.bounds(), p.bounds());
  // Reversing twice gives a path equal to the original.
  EXPECT_EQ(r.reversing(), p);
  EXPECT_TRUE(r.contains({40, 20}));
  // Radii are clamped to half the rectangle.
  BezierPath pill = BezierPath::roundedRect(Rect(0, 0, 100, 20), RectCorner::AllCorners, {50, 50});
  EXPECT_TRUE(pill.contains({50, 10}));
  // A 50-point radius on a 20-high rectangle is clamped to 10, so the corner point (1, 1) is cut
  // off while the middle stays inside.
  EXPECT_FALSE(pill.contains({1, 1}));
}

}  // namespace
}  // namespace ui
