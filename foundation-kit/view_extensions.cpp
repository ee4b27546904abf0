/*
 * Styles a view by writing to its layer directly: corner radius and clipping, shadows, borders,
 * masks and a gradient sublayer. It also runs entrance animations and takes a bitmap snapshot. The
 * layer holds a single mask, so roundCorners, applyFade and the curved masks each replace whatever
 * mask an earlier call set. setCornerRadius turns clipping on, while addShadow and addOuterShadow
 * turn it off, so whichever of them runs last decides whether sublayers are clipped. Masks and the
 * gradient take the bounds at call time, and nothing here updates them when the view is resized
 * later.
 */
#include "foundation-kit/view_extensions.h"

#include <cmath>
#include <numbers>

#include "platform/core/dispatch.h"
#include "platform/ui/image_renderer.h"
#include "platform/ui/layer.h"
#include "platform/ui/view_drawing.h"

namespace lumora {

double cornerRadius(const ui::View& view) { return view.layer()->cornerRadius(); }

void setCornerRadius(ui::View& view, double radius) {
  view.layer()->setCornerRadius(radius);
  // Clipping keeps subviews and sublayers inside the rounded outline, but it also cuts away a
  // layer shadow; addShadow turns clipping off again.
  view.layer()->setMasksToBounds(true);
}

void roundCorners(const std::shared_ptr<ui::View>& view, ui::RectCorner corners, double radius) {
  if (!view) return;
  // The block holds its own copy of the shared pointer, so the view stays alive until the deferred
  // block has run.
  core::DispatchQueue::main()->async([view, corners, radius] {
    auto mask = std::make_shared<ui::ShapeLayer>();
    // The path is built in the view's own bounds coordinates, with the same radius on both corner
    // axes: radius 12 rounds each chosen corner with a 12×12 curve.
    mask->path = ui::BezierPath::roundedRect(view->bounds(), corners, ui::Size{radius, radius});
    view->layer()->setMask(mask);
  });
}

void addShadow(ui::View& view, ui::Color color, float opacity, ui::Size offset, double radius) {
  auto& layer = *view.layer();
  layer.setShadowColor(color.cgColor());
  layer.setShadowOpacity(opacity);
  layer.setShadowOffset(offset);
  layer.setShadowRadius(radius);
  // Clipping is turned off because a clipped layer would cut its own shadow away; this also undoes
  // the clipping that setCornerRadius turned on.
  layer.setMasksToBounds(false);
}

void setBorder(ui::View& view, ui::Color color, double cornerRadius, double width) {
  auto& layer = *view.layer();
  layer.setCornerRadius(cornerRadius);
  layer.setBorderColor(color.cgColor());
  layer.setBorderWidth(width);
}

void applyFade(ui::View& view, UIViewFadeStyle style, double p) {
  // The gradient serves as a mask, so only its opacity matters: white leaves the view visible and
  // clear hides it. Points are in the layer's unit square, with (0,0) at the top left and (1,1) at
  // the bottom right.
  auto gradient = std::make_shared<ui::GradientLayer>();
  gradient->setFrame(view.bounds());
  const ui::Color white = ui::Color::white(), clear = ui::Color::clear();
  switch (style) {
    case UIViewFadeStyle::bottom:
      gradient->colors = {white, clear};
      // The view is opaque down to 1 - p and fades to clear at the bottom edge; with p = 0.2 the
      // lowest fifth fades.
      gradient->startPoint = {0.5, 1 - p};
      gradient->endPoint = {0.5, 1};
      break;
    case UIViewFadeStyle::top:
      gradient->colors = {white, clear};
      // The fade starts fully visible at p and ends clear at the top edge; p = 0.3 fades the top
      // 30%.
      gradient->startPoint = {0.5, p};
      gradient->endPoint = {0.5, 0};
      break;
    case UIViewFadeStyle::left:
      gradient->colors = {white, clear};
      // Same scheme along x: here the fade runs from p to the left edge, and in the next case from
      // 1 - p to the right edge.
      gradient->startPoint = {p, 0.5};
      gradient->endPoint = {0, 0.5};
      break;
    case UIViewFadeStyle::right:
      gradient->colors = {white, clear};
      gradient->startPoint = {1 - p, 0.5};
      gradient->endPoint = {1, 0.5};
      break;
    case UIViewFadeStyle::vertical:
      gradient->colors = {clear, white, white, clear};
      // Four stops fade both ends. With p = 0.1 the view is clear at 0, fully visible from 0.1 to
      // 0.9, and clear again at 1.
      gradient->locations = std::vector<double>{0, p, 1 - p, 1};
      gradient->startPoint = {0.5, 0};
      gradient->endPoint = {0.5, 1};
      break;
    case UIViewFadeStyle::horizontal:
      gradient->colors = {clear, white, white, clear};
      gradient->locations = std::vector<double>{0, p, 1 - p, 1};
      gradient->startPoint = {0, 0.5};
      gradient->endPoint = {1, 0.5};
      break;
  }
  // Replaces any mask the layer already had.
  view.layer()->setMask(gradient);
}

void applyGradient(ui::View& view, ui::Color startColor, std::optional<ui::Color> middleColor, ui::Color endColor,
                   GradientDirection direction) {
  auto gradient = std::make_shared<ui::GradientLayer>();
  // A middle colour adds a stop halfway; without one, the two colours span the full length.
  if (middleColor) {
    gradient->colors = {startColor, *middleColor, endColor};
    gradient->locations = std::vector<double>{0, 0.5, 1};
  } else {
    gradient->colors = {startColor, endColor};
    gradient->locations = std::vector<double>{0, 1};
  }
  switch (direction) {
    case GradientDirection::vertical:
      gradient->startPoint = {0.5, 0};
      gradient->endPoint = {0.5, 1};
      break;
    case GradientDirection::horizontal:
      gradient->startPoint = {0, 0.5};
      gradient->endPoint = {1, 0.5};
      break;
    case GradientDirection::topLeftToBottomRight:
      gradient->startPoint = {0, 0};
      gradient->endPoint = {1, 1};
      break;
    case GradientDirection::bottomLeftToTopRight:
      gradient->startPoint = {0, 1};
      gradient->endPoint = {1, 0};
      break;
    case GradientDirection::topRightToBottomLeft:
      gradient->startPoint = {1, 0};
      gradient->endPoint = {0, 1};
      break;
    case GradientDirection::bottomRightToTopLeft:
      gradient->startPoint = {1, 1};
      gradient->endPoint = {0, 0};
      break;
  }
  // The layer is sized to the bounds as they are now.
  gradient->setFrame(view.bounds());
  // Index 0 puts the gradient beneath every existing sublayer, so the view's content draws over
  // it; repeated calls stack more gradients, with the newest lowest.
  view.layer()->insertSublayer(gradient, 0);
}

void animateTransition(const std::shared_ptr<ui::View>& view, TransitionAnimation animation, double duration,
                       std::function<void()> completion) {
  if (!view) return;
  ui::View& v = *view;
  // The finished flag is not passed on: the caller only learns that the animation is over.
  ui::AnimationCompletion done = [completion = std::move(completion)](bool) {
    if (completion) completion();
  };
  // The frame is read before any transform is applied, and its size sets the slide distance.
  const ui::Rect frame = v.frame();
  // Each slide starts the view transparent and offset by one full frame size, then animates offset
  // and opacity back to rest together. For a 320-wide view, slide(-320, 0) starts it with its
  // right edge where its left edge was.
  auto slide = [&](double tx, double ty) {
    v.setTransform(ui::AffineTransform::translation(tx, ty));
    v.setAlpha(0);
    ui::View::animate(duration, 0, ui::AnimationOption::kNone,
                      [&v] {
                        v.setTransform(ui::AffineTransform::identity());
                        v.setAlpha(1);
                      },
                      std::move(done));
  };
  // Only one case runs, so the completion is moved into exactly one animation.
  switch (animation) {
    case TransitionAnimation::fade:
      v.setAlpha(0);
      ui::View::animate(duration, 0, ui::AnimationOption::kNone, [&v] { v.setAlpha(1); }, std::move(done));
      break;
    case TransitionAnimation::slideFromLeft:
      slide(-frame.width(), 0);
      break;
    case TransitionAnimation::slideFromRight:
      slide(frame.width(), 0);
      break;
    case TransitionAnimation::slideUp:
      // Positive y is downward, so slideUp starts below the resting place and slideDown starts
      // above it.
      slide(0, frame.height());
      break;
    case TransitionAnimation::slideDown:
      slide(0, -frame.height());
      break;
    case TransitionAnimation::scale:
      // The view starts at one tenth of its size and springs back to full size; its opacity is
      // left as it is.
      v.setTransform(ui::AffineTransform::scale(0.1, 0.1));
      ui::View::animateWithSpring(duration, 0, 0.5, 0.7, ui::AnimationOption::kCurveEaseOut,
                                  [&v] { v.setTransform(ui::AffineTransform::identity()); }, std::move(done));
      break;
    case TransitionAnimation::flip: {
      ui::Transform3D perspective = ui::Transform3D::identity();
      // A small negative m34 adds perspective, so the rotation looks three-dimensional rather than
      // a flat squash.
      perspective.m34 = -0.002;
      // Starting at a quarter turn about the y axis leaves the view edge-on, so it appears to
      // swing open as it returns flat. This preset alone uses the layer's 3D transform rather than
      // the view's transform.
      v.layer()->setTransform(ui::Transform3D::rotate(perspective, std::numbers::pi / 2, 0, 1, 0));
      ui::View::animateWithSpring(duration, 0, 0.7, 0.5, ui::AnimationOption::kNone,
                                  [&v] { v.layer()->setTransform(ui::Transform3D::identity()); }, std::move(done));
      break;
    }
  }
}

namespace {

// The half rectangle plus an ellipse wider than the view by `extra`, as the view's mask.
void applyArch(ui::View& view, bool top, double extra) {
  const ui::Rect b = view.bounds();
  const double x = b.origin.x, y = b.origin.y, w = b.size.width, h = b.size.height;
  // With top set, the rectangle covers the lower half, so the lower corners stay square and the
  // ellipse's upper curve forms the top edge. Otherwise the rectangle keeps the upper half and the
  // curve forms the bottom edge.
  ui::BezierPath path = top ? ui::BezierPath::rect(ui::Rect(x, y + h * 0.5, w, h * 0.5))
                            : ui::BezierPath::rect(ui::Rect(x, y, w, h * 0.5));
  // The ellipse spans the full height and overhangs each side by extra / 2. With w = 300, h = 200
  // and extra = 50 it runs from x - 25 to x + 325, so the curve crosses the side edges below the
  // corners.
  path.append(ui::BezierPath::ovalIn(ui::Rect(x - extra * 0.5, y, w + extra, h)));
  auto mask = std::make_shared<ui::ShapeLayer>();
  // The mask gets the bounds as its frame so that the path, built in bounds coordinates, lines up
  // with the view.
  mask->setFrame(b);
  mask->path = path;
  view.layer()->setMask(mask);
}

}  // namespace

// The default overhang is a quarter of the frame height, for example 50 for a 200-tall view.
void applyCurvedTopMask(ui::View& view) { applyArch(view, true, 0.25 * view.frame().height()); }
void applyCurvedBottomMask(ui::View& view) { applyArch(view, false, 0.25 * view.frame().height()); }
// Here the overhang is the frame width divided by widthDivisor: a 300-wide view with divisor 6
// gets 50.
void applyCurvedTopMask(ui::View& view, double widthDivisor) {
  applyArch(view, true, view.frame().width() / widthDivisor);
}
void applyCurvedBottomMask(ui::View& view, double widthDivisor) {
  applyArch(view, false, view.frame().width() / widthDivisor);
}

void addOuterShadow(ui::View& view, ui::Color color, double radius, float opacity) {
  auto& layer = *view.layer();
  // Clipping must be off, or the part of the shadow outside the bounds would be cut away.
  layer.setMasksToBounds(false);
  const ui::Rect b = view.bounds();
  // The shadow path is a ring: the bounds grown by radius on each side, with the bounds themselves
  // traced in reverse as a hole. For 100×50 bounds and radius 8, the outer edge is 116×66 starting
  // at (-8, -8).
  ui::BezierPath path = ui::BezierPath::rect(b.insetBy(-radius, -radius));
  path.append(ui::BezierPath::rect(b).reversing());
  layer.setShadowColor(color.cgColor());
  layer.setShadowOpacity(opacity);
  // A zero offset spreads the shadow evenly on all sides.
  layer.setShadowOffset({0, 0});
  layer.setShadowRadius(radius);
  layer.setShadowPath(path);
}

void removeShadow(ui::View& view) {
  auto& layer = *view.layer();
  // Only colour, opacity and the explicit shadow path are cleared; offset, radius and clipping
  // keep their values.
  layer.setShadowColor(ui::Color::clear());
  layer.setShadowOpacity(0);
  layer.setShadowPath(std::nullopt);
}

ui::ImagePtr snapshotImage(ui::View& view) {
  // The canvas matches the bounds, and the whole hierarchy, subviews included, is drawn into it.
  ui::GraphicsImageRenderer renderer(view.bounds());
  return renderer.image([&](ui::GraphicsContext&) { ui::drawHierarchy(view, view.bounds(), true); });
}

}  // namespace lumora
