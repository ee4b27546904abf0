/*
 * Builds and queries vector paths stored as a flat list of move, line, quadratic, cubic and close
 * elements. The shape factories and addArc emit cubic curves. current_ and subpathStart_ track
 * where the next segment starts and where close returns to. The fill test goes through flatten,
 * which samples each curve into polygon points, while bounds reads the stored points directly.
 */
#include "platform/ui/bezier_path.h"

#include <algorithm>
#include <cmath>

namespace ui {
namespace {
// Control-point distance of a cubic quarter ellipse.
constexpr CGFloat kKappa = 0.5522847498307936;
// In flatten, each curve becomes this many straight pieces, sampled at t = 1/16 up to 1.
constexpr int kCurveSteps = 16;

// flatten nests this to evaluate curves by de Casteljau's construction.
Point lerp(Point a, Point b, CGFloat t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
}  // namespace

// Standardizing first makes a negative size trace the same corners, starting top-left and going
// right, then down.
BezierPath BezierPath::rect(const Rect& r0) {
  Rect r = r0.standardized();
  BezierPath p;
  p.move({r.minX(), r.minY()});
  p.addLine({r.maxX(), r.minY()});
  p.addLine({r.maxX(), r.maxY()});
  p.addLine({r.minX(), r.maxY()});
  p.close();
  return p;
}

// Four cubic quarter curves approximate the ellipse, each with control points kKappa times the
// radius along the tangent.
BezierPath BezierPath::ovalIn(const Rect& r0) {
  Rect r = r0.standardized();
  CGFloat rx = r.width() / 2, ry = r.height() / 2, cx = r.midX(), cy = r.midY();
  CGFloat kx = rx * kKappa, ky = ry * kKappa;
  BezierPath p;
  // Same turning sense as rect(): right, bottom, left, top (y grows downwards).
  p.move({cx + rx, cy});
  p.addCurve({cx, cy + ry}, {cx + rx, cy + ky}, {cx + kx, cy + ry});
  p.addCurve({cx - rx, cy}, {cx - kx, cy + ry}, {cx - rx, cy + ky});
  p.addCurve({cx, cy - ry}, {cx - rx, cy - ky}, {cx - kx, cy - ry});
  p.addCurve({cx + rx, cy}, {cx + kx, cy - ry}, {cx + rx, cy - ky});
  p.close();
  return p;
}

BezierPath BezierPath::roundedRect(const Rect& r, CGFloat cornerRadius) {
  return roundedRect(r, RectCorner::AllCorners, {cornerRadius, cornerRadius});
}

BezierPath BezierPath::roundedRect(const Rect& r0, RectCorner corners, Size radii) {
  Rect r = r0.standardized();
  // Radii are clamped to half of each side so opposite corners never overlap. For example, a 10 by
  // 40 rect with radius 8 uses 5 horizontally and 8 vertically.
  CGFloat rx = std::clamp(radii.width, 0.0, r.width() / 2);
  CGFloat ry = std::clamp(radii.height, 0.0, r.height() / 2);
  // Unselected corners get radius zero, so their straight edges meet at the corner and that
  // corner's curve is skipped.
  auto radiusOf = [&](RectCorner c) { return ui::contains(corners, c) ? Size{rx, ry} : Size{0, 0}; };
  Size tl = radiusOf(RectCorner::TopLeft), tr = radiusOf(RectCorner::TopRight);
  Size br = radiusOf(RectCorner::BottomRight), bl = radiusOf(RectCorner::BottomLeft);
  CGFloat x0 = r.minX(), x1 = r.maxX(), y0 = r.minY(), y1 = r.maxY();
  BezierPath p;
  p.move({x0 + tl.width, y0});
  p.addLine({x1 - tr.width, y0});
  if (tr.width > 0 && tr.height > 0)
    p.addCurve({x1, y0 + tr.height}, {x1 - tr.width + tr.width * kKappa, y0},
               {x1, y0 + tr.height - tr.height * kKappa});
  p.addLine({x1, y1 - br.height});
  if (br.width > 0 && br.height > 0)
    p.addCurve({x1 - br.width, y1}, {x1, y1 - br.height + br.height * kKappa},
               {x1 - br.width + br.width * kKappa, y1});
  p.addLine({x0 + bl.width, y1});
  if (bl.width > 0 && bl.height > 0)
    p.addCurve({x0, y1 - bl.height}, {x0 + bl.width - bl.width * kKappa, y1},
               {x0, y1 - bl.height + bl.height * kKappa});
  p.addLine({x0, y0 + tl.height});
  if (tl.width > 0 && tl.height > 0)
    p.addCurve({x0 + tl.width, y0}, {x0, y0 + tl.height - tl.height * kKappa},
               {x0 + tl.width - tl.width * kKappa, y0});
  p.close();
  return p;
}

BezierPath BezierPath::arc(Point center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise) {
  BezierPath p;
  p.addArc(center, radius, startAngle, endAngle, clockwise);
  return p;
}

void BezierPath::move(Point p) {
  elements_.push_back({Element::Kind::MoveTo, p, {}, {}});
  current_ = subpathStart_ = p;
}

void BezierPath::addLine(Point p) {
  elements_.push_back({Element::Kind::LineTo, p, {}, {}});
  current_ = p;
}

void BezierPath::addQuadCurve(Point end, Point control) {
  elements_.push_back({Element::Kind::QuadCurveTo, end, control, {}});
  current_ = end;
}

void BezierPath::addCurve(Point end, Point c1, Point c2) {
  elements_.push_back({Element::Kind::CurveTo, end, c1, c2});
  current_ = end;
}

void BezierPath::addArc(Point c, CGFloat radius, CGFloat start, CGFloat end, bool clockwise) {
  // "Clockwise" is on screen (y down), so the angle grows when clockwise.
  CGFloat sweep = end - start;
  const CGFloat twoPi = 2 * M_PI;
  // Clockwise sweeps end up in [0, 2π] and counterclockwise ones in [-2π, 0]. For example,
  // clockwise from 0 to -π/2 becomes a sweep of 3π/2. A sweep of exactly 2π stays a full circle.
  if (clockwise) {
    while (sweep < 0) sweep += twoPi;
    if (sweep > twoPi) sweep = std::fmod(sweep, twoPi);
  } else {
    while (sweep > 0) sweep -= twoPi;
    if (sweep < -twoPi) sweep = std::fmod(sweep, twoPi);
  }
  Point first{c.x + radius * std::cos(start), c.y + radius * std::sin(start)};
  // On an empty path the arc starts a subpath; otherwise a line joins the current point to the
  // arc's start.
  if (elements_.empty()) move(first);
  else addLine(first);
  // One cubic per quarter turn or part of one. The epsilon keeps an exact π/2 from rounding up to
  // two segments, and a zero sweep still yields one degenerate curve.
  int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9)));
  CGFloat step = sweep / segments;
  // Tangent length for a cubic arc of angle step; for a quarter turn it equals kKappa. Its sign
  // follows the sweep, which flips the tangent direction for counterclockwise arcs.
  CGFloat k = 4.0 / 3.0 * std::tan(step / 4);
  CGFloat a = start;
  for (int i = 0; i < segments; ++i) {
    CGFloat b = a + step;
    Point p0{c.x + radius * std::cos(a), c.y + radius * std::sin(a)};
    Point p1{c.x + radius * std::cos(b), c.y + radius * std::sin(b)};
    // The controls lie along the circle's tangent (-sin, cos) at each end, k times the radius
    // away.
    Point c1{p0.x - k * radius * std::sin(a), p0.y + k * radius * std::cos(a)};
    Point c2{p1.x + k * radius * std::sin(b), p1.y - k * radius * std::cos(b)};
    addCurve(p1, c1, c2);
    a = b;
  }
}

void BezierPath::close() {
  // The close element stores the subpath start as its point, so flatten begins the next polyline
  // there and bounds includes it.
  elements_.push_back({Element::Kind::Close, subpathStart_, {}, {}});
  current_ = subpathStart_;
}

// The elements are concatenated with no joining segment, and the current point and subpath start
// are taken from other.
void BezierPath::append(const BezierPath& other) {
  elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
  current_ = other.current_;
  subpathStart_ = other.subpathStart_;
}

// Walks one subpath at a time: a leading move, the segments up to the next move or close, then an
// optional close. Each subpath is rebuilt from its last end point back to its start, each segment
// ending at the previous element's end point. Cubic controls swap order so the shape is kept. Fill
// rule and line width are copied.
BezierPath BezierPath::reversing() const {
  BezierPath out;
  out.usesEvenOddFillRule = usesEvenOddFillRule;
  out.lineWidth = lineWidth;
  size_t i = 0;
  while (i < elements_.size()) {
    // One subpath: a move, its segments, maybe a close.
    size_t begin = i;
    Point start = elements_[i].kind == Element::Kind::MoveTo ? elements_[i].p : Point{};
    if (elements_[i].kind == Element::Kind::MoveTo) ++i;
    size_t segBegin = i;
    while (i < elements_.size() && elements_[i].kind != Element::Kind::MoveTo &&
           elements_[i].kind != Element::Kind::Close)
      ++i;
    size_t segEnd = i;
    bool closed = i < elements_.size() && elements_[i].kind == Element::Kind::Close;
    if (closed) ++i;
    if (segBegin == segEnd) {
      // A subpath made of only a move or only a close is passed through as it is.
      if (begin < segBegin) out.move(start);
      if (closed) out.close();
      continue;
    }
    Point last = elements_[segEnd - 1].p;
    out.move(last);
    for (size_t j = segEnd; j-- > segBegin;) {
      const Element& e = elements_[j];
      Point prev = j == segBegin ? start : elements_[j - 1].p;
      switch (e.kind) {
        case Element::Kind::LineTo: out.addLine(prev); break;
        case Element::Kind::QuadCurveTo: out.addQuadCurve(prev, e.c1); break;
        case Element::Kind::CurveTo: out.addCurve(prev, e.c2, e.c1); break;
        default: break;
      }
    }
    if (closed) out.close();
  }
  return out;
}

// Transforms every stored point, unused control slots included, plus the tracked current and start
// points so later segments continue from the transformed position.
void BezierPath::apply(const AffineTransform& t) {
  for (auto& e : elements_) {
    e.p = t.apply(e.p);
    e.c1 = t.apply(e.c1);
    e.c2 = t.apply(e.c2);
  }
  current_ = t.apply(current_);
  subpathStart_ = t.apply(subpathStart_);
}

// Control points are included, so the box can be larger than the drawn curve.
Rect BezierPath::bounds() const {
  if (elements_.empty()) return Rect();
  CGFloat x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  auto take = [&](Point p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  };
  for (const auto& e : elements_) {
    take(e.p);
    if (e.kind == Element::Kind::QuadCurveTo) take(e.c1);
    if (e.kind == Element::Kind::CurveTo) {
      take(e.c1);
      take(e.c2);
    }
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Produces one polyline per subpath. cur holds the previous element's end point, which is where
// each segment starts, and a segment with no preceding move starts its polyline at the default
// point.
std::vector<std::vector<Point>> BezierPath::flatten() const {
  std::vector<std::vector<Point>> polys;
  Point cur;
  for (const auto& e : elements_) {
    switch (e.kind) {
      case Element::Kind::MoveTo:
        polys.push_back({e.p});
        break;
      case Element::Kind::LineTo:
        if (polys.empty()) polys.push_back({cur});
        polys.back().push_back(e.p);
        break;
      case Element::Kind::QuadCurveTo:
        if (polys.empty()) polys.push_back({cur});
        // Sampling starts at s = 1 because the segment's start point is already the polyline's
        // last point.
        for (int s = 1; s <= kCurveSteps; ++s) {
          CGFloat t = static_cast<CGFloat>(s) / kCurveSteps;
          polys.back().push_back(lerp(lerp(cur, e.c1, t), lerp(e.c1, e.p, t), t));
        }
        break;
      case Element::Kind::CurveTo:
        if (polys.empty()) polys.push_back({cur});
        for (int s = 1; s <= kCurveSteps; ++s) {
          CGFloat t = static_cast<CGFloat>(s) / kCurveSteps;
          Point a = lerp(cur, e.c1, t), b = lerp(e.c1, e.c2, t), c = lerp(e.c2, e.p, t);
          polys.back().push_back(lerp(lerp(a, b, t), lerp(b, c, t), t));
        }
        break;
      case Element::Kind::Close:
        // A new subpath starts at the close point unless a move follows.
        polys.push_back({e.p});
        break;
    }
    cur = e.p;
  }
  return polys;
}

bool BezierPath::contains(Point p) const {
  int winding = 0;
  int crossings = 0;
  // Casts a ray from p towards +x. An edge rising in y past p.y adds one when the cross product is
  // positive, and one falling past p.y subtracts one when it is negative. The half-open y test
  // counts a vertex on the ray only once. For rect(0,0,10,10) and p (5,5), only the edge at x = 10
  // counts, so the winding is 1 and p is inside.
  for (const auto& poly : flatten()) {
    // Polylines with fewer than three points enclose no area, which also skips the single-point
    // polylines left by close.
    if (poly.size() < 3) continue;
    // Every subpath is filled as if closed.
    for (size_t i = 0; i < poly.size(); ++i) {
      Point a = poly[i], b = poly[(i + 1) % poly.size()];
      if (a.y <= p.y) {
        if (b.y > p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) > 0) {
          ++winding;
          ++crossings;
        }
      } else if (b.y <= p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) < 0) {
        --winding;
        ++crossings;
      }
    }
  }
  // Even-odd uses the raw crossing count; non-zero uses the signed sum.
  return usesEvenOddFillRule ? (crossings % 2) == 1 : winding != 0;
}

}  // namespace ui
