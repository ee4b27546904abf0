#pragma once
// Points, sizes, rectangles and transforms of the view model. Transform3D follows the layer
// model's row-vector convention: a point is a row vector multiplied on the left, so Concat(a, b)
// applies a first, then b.
#include <cmath>
#include <cstdint>

namespace ui {

using CGFloat = double;

struct Point {
  CGFloat x = 0;
  CGFloat y = 0;
  static constexpr Point zero() { return {}; }
  bool operator==(const Point&) const = default;
};

struct Size {
  CGFloat width = 0;
  CGFloat height = 0;
  static constexpr Size zero() { return {}; }
  bool operator==(const Size&) const = default;
};

struct EdgeInsets {
  CGFloat top = 0;
  CGFloat left = 0;
  CGFloat bottom = 0;
  CGFloat right = 0;
  static constexpr EdgeInsets zero() { return {}; }
  bool operator==(const EdgeInsets&) const = default;
};

struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(Point o, Size s) : origin(o), size(s) {}
  constexpr Rect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) : origin{x, y}, size{w, h} {}
  static constexpr Rect zero() { return {}; }

  // Negative sizes are read as the platform reads them: the rectangle is standardised first.
  Rect standardized() const;
  CGFloat minX() const { return standardized().origin.x; }
  CGFloat minY() const { return standardized().origin.y; }
  CGFloat maxX() const { auto r = standardized(); return r.origin.x + r.size.width; }
  CGFloat maxY() const { auto r = standardized(); return r.origin.y + r.size.height; }
  CGFloat midX() const { auto r = standardized(); return r.origin.x + r.size.width / 2; }
  CGFloat midY() const { auto r = standardized(); return r.origin.y + r.size.height / 2; }
  CGFloat width() const { return std::fabs(size.width); }
  CGFloat height() const { return std::fabs(size.height); }
  bool isEmpty() const { return size.width == 0 || size.height == 0; }

  // Shrinks by dx on the left and right and dy at the top and bottom (negative grows).
  Rect insetBy(CGFloat dx, CGFloat dy) const;
  Rect inset(const EdgeInsets& insets) const;
  Rect offsetBy(CGFloat dx, CGFloat dy) const;
  // Half-open on the far edges, like the platform.
  bool contains(Point p) const;
  // Whether other lies wholly inside, edges included (within a millionth of a point).
  bool contains(const Rect& other) const;
  bool intersects(const Rect& other) const;
  Rect intersection(const Rect& other) const;
  Rect unionWith(const Rect& other) const;

  bool operator==(const Rect&) const = default;
};

struct AffineTransform {
  CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static constexpr AffineTransform identity() { return {}; }
  static AffineTransform translation(CGFloat tx, CGFloat ty) { return {1, 0, 0, 1, tx, ty}; }
  static AffineTransform scale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform rotation(CGFloat angle);

  bool isIdentity() const { return *this == identity(); }
  // this, then other.
  AffineTransform concatenating(const AffineTransform& other) const;
  // The platform's Translate/Scale/Rotate: the new step applies before this transform.
  AffineTransform translatedBy(CGFloat tx, CGFloat ty) const;
  AffineTransform scaledBy(CGFloat sx, CGFloat sy) const;
  AffineTransform rotated(CGFloat angle) const;
  // A singular transform is returned unchanged, as the platform does.
  AffineTransform inverted() const;

  Point apply(Point p) const;
  // Sizes ignore the translation.
  Size apply(Size s) const;
  Rect apply(const Rect& r) const;

  bool operator==(const AffineTransform&) const = default;
};

struct Transform3D {
  CGFloat m11 = 1, m12 = 0, m13 = 0, m14 = 0;
  CGFloat m21 = 0, m22 = 1, m23 = 0, m24 = 0;
  CGFloat m31 = 0, m32 = 0, m33 = 1, m34 = 0;
  CGFloat m41 = 0, m42 = 0, m43 = 0, m44 = 1;

  static constexpr Transform3D identity() { return {}; }
  static Transform3D makeTranslation(CGFloat tx, CGFloat ty, CGFloat tz);
  static Transform3D makeScale(CGFloat sx, CGFloat sy, CGFloat sz);
  // Rotation by `angle` radians about the axis (x, y, z); a zero axis gives the identity.
  static Transform3D makeRotation(CGFloat angle, CGFloat x, CGFloat y, CGFloat z);
  static Transform3D makeAffine(const AffineTransform& t);

  // a then b (a × b in row-vector form).
  static Transform3D concat(const Transform3D& a, const Transform3D& b);
  // The platform's Rotate/Translate/Scale: the new step applies before t.
  static Transform3D rotate(const Transform3D& t, CGFloat angle, CGFloat x, CGFloat y, CGFloat z);
  static Transform3D translate(const Transform3D& t, CGFloat tx, CGFloat ty, CGFloat tz);
  static Transform3D scale(const Transform3D& t, CGFloat sx, CGFloat sy, CGFloat sz);

  bool isIdentity() const { return *this == identity(); }
  // Whether the matrix only holds a 2-D affine transform.
  bool isAffine() const;
  // The 2-D part (meaningful when isAffine()).
  AffineTransform affineTransform() const;
  bool approximatelyEquals(const Transform3D& other, CGFloat epsilon = 1e-9) const;

  bool operator==(const Transform3D&) const = default;
};

}  // namespace ui
