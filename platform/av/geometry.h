#pragma once
// Sizes and 2-D affine transforms as the platform's CoreGraphics writes them: a point (x, y) maps to
// (a·x + c·y + tx, b·x + d·y + ty), and concat(A, B) applies A first, then B.
#include <cmath>

namespace av {

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform rotation(double radians) {
    double c = std::cos(radians), s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
  }

  bool isIdentity() const { return *this == AffineTransform{}; }
  // This transform, then `then`.
  AffineTransform concatenating(const AffineTransform& then) const {
    const AffineTransform& t = then;
    return {a * t.a + b * t.c, a * t.b + b * t.d, c * t.a + d * t.c, c * t.b + d * t.d,
            tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
  }
  // The inverse, or this transform unchanged when it cannot be inverted (as the platform does).
  AffineTransform inverted() const {
    double det = a * d - b * c;
    if (det == 0) return *this;
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
  }
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // CGSizeApplyAffineTransform: the size as a vector, without the translation.
  Size apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }

  bool operator==(const AffineTransform&) const = default;
};

inline AffineTransform concat(const AffineTransform& first, const AffineTransform& second) {
  return first.concatenating(second);
}

}  // namespace av
