#pragma once
// Vector paths (UIBezierPath / CGPath). Curves are kept as given; `contains` flattens them and
// applies the non-zero winding rule (or even-odd when asked), as the platform fills.
#include <cstdint>
#include <vector>

#include "platform/ui/geometry.h"

namespace ui {

enum class RectCorner : uint8_t {
  TopLeft = 1,
  TopRight = 2,
  BottomLeft = 4,
  BottomRight = 8,
  AllCorners = 15,
};
constexpr RectCorner operator|(RectCorner a, RectCorner b) {
  return static_cast<RectCorner>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool contains(RectCorner set, RectCorner c) {
  return (static_cast<uint8_t>(set) & static_cast<uint8_t>(c)) == static_cast<uint8_t>(c);
}

class BezierPath {
 public:
  struct Element {
    enum class Kind { MoveTo, LineTo, QuadCurveTo, CurveTo, Close };
    Kind kind;
    Point p;       // end point
    Point c1, c2;  // control points (quad uses c1)
    bool operator==(const Element&) const = default;
  };

  BezierPath() = default;
  static BezierPath rect(const Rect& r);
  static BezierPath ovalIn(const Rect& r);
  static BezierPath roundedRect(const Rect& r, CGFloat cornerRadius);
  // Only the given corners are rounded, with the radii's width and height (clamped to half the
  // rectangle), as the platform does.
  static BezierPath roundedRect(const Rect& r, RectCorner corners, Size cornerRadii);
  static BezierPath arc(Point center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);

  void move(Point p);
  void addLine(Point p);
  void addQuadCurve(Point end, Point control);
  void addCurve(Point end, Point control1, Point control2);
  void addArc(Point center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
  void close();
  void append(const BezierPath& other);
  // The same shape traced the other way round (each subpath reversed).
  BezierPath reversing() const;
  void apply(const AffineTransform& t);

  const std::vector<Element>& elements() const { return elements_; }
  bool isEmpty() const { return elements_.empty(); }
  // The box of every point, control points included (CGPath's bounding box).
  Rect bounds() const;
  Point currentPoint() const { return current_; }

  bool usesEvenOddFillRule = false;
  CGFloat lineWidth = 1;

  // Fill test with the path's rule (non-zero unless usesEvenOddFillRule).
  bool contains(Point p) const;
  // The path's CGPath; the same value in this model.
  const BezierPath& cgPath() const { return *this; }

  bool operator==(const BezierPath& o) const { return elements_ == o.elements_; }

 private:
  std::vector<std::vector<Point>> flatten() const;
  std::vector<Element> elements_;
  Point current_;
  Point subpathStart_;
};

using CGPath = BezierPath;

}  // namespace ui
