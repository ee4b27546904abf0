/*
 * Rectangle arithmetic plus 2-D and 3-D transforms. Every Rect method reads the rectangle through
 * standardized() first, so a negative width or height acts like its mirror with positive size, and
 * the header's edge accessors do the same. AffineTransform holds the six platform coefficients and
 * maps a point as x' = a·x + c·y + tx, y' = b·x + d·y + ty; its builders prepend the new step
 * through concatenating. Transform3D keeps sixteen named fields and copies them to a row-major 4×4
 * array only to multiply, so concat and all its builders share one product.
 */
#include "platform/ui/geometry.h"

#include <algorithm>
#include <array>

namespace ui {

// Each negative extent moves the origin back by that amount and then flips its sign, e.g. (10, 0,
// -4, 5) becomes (6, 0, 4, 5); positive sizes pass through unchanged.
Rect Rect::standardized() const {
  Rect r = *this;
  if (r.size.width < 0) {
    r.origin.x += r.size.width;
    r.size.width = -r.size.width;
  }
  if (r.size.height < 0) {
    r.origin.y += r.size.height;
    r.size.height = -r.size.height;
  }
  return r;
}

Rect Rect::insetBy(CGFloat dx, CGFloat dy) const {
  Rect r = standardized();
  r.origin.x += dx;
  r.origin.y += dy;
  // Both edges move inward, so each size loses twice the inset: a width of 10 with dx 6 would
  // become -2, which the check below turns into an empty rectangle.
  r.size.width -= 2 * dx;
  r.size.height -= 2 * dy;
  // The platform gives the null rectangle here; an empty one at the centre is enough for us.
  if (r.size.width < 0 || r.size.height < 0) return Rect(midX(), midY(), 0, 0);
  return r;
}

// Each side moves by its own inset and nothing is clamped, so insets larger than the size leave a
// negative width or height in the result.
Rect Rect::inset(const EdgeInsets& in) const {
  Rect r = standardized();
  return Rect(r.origin.x + in.left, r.origin.y + in.top, r.size.width - in.left - in.right,
              r.size.height - in.top - in.bottom);
}

Rect Rect::offsetBy(CGFloat dx, CGFloat dy) const {
  Rect r = standardized();
  r.origin.x += dx;
  r.origin.y += dy;
  return r;
}

// Half-open test: for (0, 0, 10, 10) the point (0, 0) is inside and (10, 5) is not, so two
// rectangles that share an edge never both claim a point on it.
bool Rect::contains(Point p) const {
  Rect r = standardized();
  return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y &&
         p.y < r.origin.y + r.size.height;
}

bool Rect::contains(const Rect& other) const {
  // Tolerance for floating-point drift, so a rectangle whose edge matches this one's to within a
  // millionth of a point still counts as inside.
  constexpr CGFloat kSlack = 1e-6;
  return other.minX() >= minX() - kSlack && other.maxX() <= maxX() + kSlack &&
         other.minY() >= minY() - kSlack && other.maxY() <= maxY() + kSlack;
}

// Strict comparisons, so rectangles that only touch, such as x ranges 0..10 and 10..20, do not
// intersect.
bool Rect::intersects(const Rect& o) const {
  Rect a = standardized(), b = o.standardized();
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

Rect Rect::intersection(const Rect& o) const {
  // Separate or merely touching rectangles give the zero rectangle rather than one with a negative
  // size.
  if (!intersects(o)) return Rect();
  CGFloat x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
  CGFloat x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Bounding box of both, built from standardised edges.
Rect Rect::unionWith(const Rect& o) const {
  CGFloat x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
  CGFloat x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

AffineTransform AffineTransform::rotation(CGFloat angle) {
  CGFloat c = std::cos(angle), s = std::sin(angle);
  // With angle π/2, c = 0 and s = 1, so apply maps (1, 0) to (0, 1).
  return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::concatenating(const AffineTransform& o) const {
  // Row-vector product this × o on the 3×3 matrices [a b 0; c d 0; tx ty 1], so a point goes
  // through this first. The new translation is this one's translation sent through o's linear
  // part, plus o's own translation.
  return {a * o.a + b * o.c,         a * o.b + b * o.d,         c * o.a + d * o.c,
          c * o.b + d * o.d,         tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
}

AffineTransform AffineTransform::translatedBy(CGFloat x, CGFloat y) const {
  // The new translation is the left factor, so it runs before this: scale(2, 2).translatedBy(5, 0)
  // maps (0, 0) to (10, 0).
  return translation(x, y).concatenating(*this);
}
AffineTransform AffineTransform::scaledBy(CGFloat sx, CGFloat sy) const { return scale(sx, sy).concatenating(*this); }
AffineTransform AffineTransform::rotated(CGFloat angle) const { return rotation(angle).concatenating(*this); }

AffineTransform AffineTransform::inverted() const {
  CGFloat det = a * d - b * c;
  // Covers a zero determinant and a NaN or infinite one alike.
  if (det == 0 || !std::isfinite(det)) return *this;
  AffineTransform r{d / det, -b / det, -c / det, a / det, 0, 0};
  // The inverse's translation is the old translation, negated and sent through the inverted linear
  // part: translation(3, 4) inverts to tx = -3, ty = -4.
  r.tx = -(tx * r.a + ty * r.c);
  r.ty = -(tx * r.b + ty * r.d);
  return r;
}

Point AffineTransform::apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
Size AffineTransform::apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }

// Bounding box of the four transformed corners, so a rotation grows the box: rotating (0, 0, 2, 1)
// by π/2 gives corners (0,0), (0,2), (-1,0) and (-1,2), and so the result (-1, 0, 1, 2).
Rect AffineTransform::apply(const Rect& r) const {
  Rect s = r.standardized();
  Point pts[4] = {apply(Point{s.minX(), s.minY()}), apply(Point{s.maxX(), s.minY()}),
                  apply(Point{s.minX(), s.maxY()}), apply(Point{s.maxX(), s.maxY()})};
  CGFloat x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
  for (const auto& p : pts) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

namespace {
using M = CGFloat[4][4];
// Row-major views of the sixteen fields.
std::array<const CGFloat*, 16> fields(const Transform3D& t) {
  return {&t.m11, &t.m12, &t.m13, &t.m14, &t.m21, &t.m22, &t.m23, &t.m24,
          &t.m31, &t.m32, &t.m33, &t.m34, &t.m41, &t.m42, &t.m43, &t.m44};
}
std::array<CGFloat*, 16> fields(Transform3D& t) {
  return {&t.m11, &t.m12, &t.m13, &t.m14, &t.m21, &t.m22, &t.m23, &t.m24,
          &t.m31, &t.m32, &t.m33, &t.m34, &t.m41, &t.m42, &t.m43, &t.m44};
}
// Flat index i goes to row i / 4, column i % 4, which matches the m11…m44 order of fields().
void toArray(const Transform3D& t, M m) {
  auto f = fields(t);
  for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = *f[i];
}
Transform3D fromArray(const M m) {
  Transform3D t;
  auto f = fields(t);
  for (int i = 0; i < 16; ++i) *f[i] = m[i / 4][i % 4];
  return t;
}
}  // namespace

Transform3D Transform3D::makeTranslation(CGFloat tx, CGFloat ty, CGFloat tz) {
  Transform3D t;
  t.m41 = tx;
  t.m42 = ty;
  t.m43 = tz;
  return t;
}

Transform3D Transform3D::makeScale(CGFloat sx, CGFloat sy, CGFloat sz) {
  Transform3D t;
  t.m11 = sx;
  t.m22 = sy;
  t.m33 = sz;
  return t;
}

Transform3D Transform3D::makeRotation(CGFloat angle, CGFloat x, CGFloat y, CGFloat z) {
  CGFloat len = std::sqrt(x * x + y * y + z * z);
  // A zero-length axis has no direction, so no rotation is built. Any other axis is normalised, so
  // (0, 0, 2) rotates like (0, 0, 1).
  if (len == 0) return identity();
  x /= len;
  y /= len;
  z /= len;
  CGFloat c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  // Row-vector form: the transpose of the column-vector rotation matrix.
  Transform3D t;
  t.m11 = c + x * x * k;
  t.m12 = x * y * k + z * s;
  t.m13 = x * z * k - y * s;
  t.m21 = x * y * k - z * s;
  t.m22 = c + y * y * k;
  t.m23 = y * z * k + x * s;
  t.m31 = x * z * k + y * s;
  t.m32 = y * z * k - x * s;
  t.m33 = c + z * z * k;
  return t;
}

// The 2×2 coefficients fill the upper-left block and the translation fills the fourth row, the
// layout that affineTransform() reads back.
Transform3D Transform3D::makeAffine(const AffineTransform& a) {
  Transform3D t;
  t.m11 = a.a;
  t.m12 = a.b;
  t.m21 = a.c;
  t.m22 = a.d;
  t.m41 = a.tx;
  t.m42 = a.ty;
  return t;
}

Transform3D Transform3D::concat(const Transform3D& a, const Transform3D& b) {
  M x, y, r;
  toArray(a, x);
  toArray(b, y);
  // Plain row-by-column product r = x × y; with row vectors this applies a first, then b.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      CGFloat sum = 0;
      for (int k = 0; k < 4; ++k) sum += x[i][k] * y[k][j];
      r[i][j] = sum;
    }
  return fromArray(r);
}

Transform3D Transform3D::rotate(const Transform3D& t, CGFloat angle, CGFloat x, CGFloat y, CGFloat z) {
  // The new step is the left factor, so it acts before t; translate and scale follow the same
  // order.
  return concat(makeRotation(angle, x, y, z), t);
}
Transform3D Transform3D::translate(const Transform3D& t, CGFloat tx, CGFloat ty, CGFloat tz) {
  return concat(makeTranslation(tx, ty, tz), t);
}
Transform3D Transform3D::scale(const Transform3D& t, CGFloat sx, CGFloat sy, CGFloat sz) {
  return concat(makeScale(sx, sy, sz), t);
}

bool Transform3D::isAffine() const {
  // Checks each entry that a 2-D affine matrix leaves at its identity value; the six affine
  // entries may hold anything.
  return m13 == 0 && m14 == 0 && m23 == 0 && m24 == 0 && m31 == 0 && m32 == 0 && m33 == 1 && m34 == 0 &&
         m43 == 0 && m44 == 1;
}

AffineTransform Transform3D::affineTransform() const { return {m11, m12, m21, m22, m41, m42}; }

bool Transform3D::approximatelyEquals(const Transform3D& o, CGFloat eps) const {
  auto p = fields(*this), q = fields(o);
  for (int i = 0; i < 16; ++i)
    if (!(std::fabs(*p[i] - *q[i]) <= eps)) return false;
  return true;
}

}  // namespace ui
