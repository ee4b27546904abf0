/*
 * Draws the speed slider and turns touches into its value. Value and thumb are kept in step both
 * ways. setValue and layout place the thumb from the value through ratio and rebuild the track
 * picture. A touch places the thumb at the finger, derives the value from that point and tells the
 * delegate. draw lays down the track picture, the optional marker at normalValue and the thumb:
 * either sliderImage, or a filled circle labelled with speedFactor's text. Shapes are filled one
 * device pixel at a time with point-in-shape tests.
 */
#include "video-editing/swiftly_slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/ui/image_renderer.h"
#include "platform/ui/paragraph_style.h"
#include "platform/ui/screen.h"

namespace lumora {
namespace {

ui::Color accent() { return ui::Color::named("AccentColor").value_or(ui::Color::systemBlue()); }

// Fills, pixel by pixel, the part of `box` where `inside` holds at the pixel's centre.
template <typename Inside>
void fillWhere(ui::GraphicsContext& context, const ui::Rect& box, ui::Color color, Inside inside) {
  // One device pixel in points (0.5 at scale 2). The start is snapped down to that grid so each
  // filled cell covers whole pixels, and the last cells may run past the box's far edges by less
  // than a cell.
  const double step = 1.0 / context.scale();
  const double x0 = std::floor(box.origin.x / step) * step;
  const double y0 = std::floor(box.origin.y / step) * step;
  for (double y = y0; y < box.origin.y + box.size.height; y += step)
    for (double x = x0; x < box.origin.x + box.size.width; x += step)
      if (inside(x + step / 2, y + step / 2)) context.fill({{x, y}, {step, step}}, color);
}

// Tests against the rectangle shrunk by the radius: the nearest point of it is found by clamping,
// and the point is inside when within the radius of that point. For a bar 100×20 with radius 30,
// the radius becomes 10, and (2, 2) lies about 11.3 from (10, 10), so that corner pixel is left
// out.
bool insideRoundedRect(double x, double y, const ui::Rect& r, double radius) {
  if (x < r.origin.x || y < r.origin.y || x > r.origin.x + r.size.width || y > r.origin.y + r.size.height) return false;
  radius = std::max(0.0, std::min(radius, std::min(r.size.width, r.size.height) / 2));
  const double cx = std::clamp(x, r.origin.x + radius, r.origin.x + r.size.width - radius);
  const double cy = std::clamp(y, r.origin.y + radius, r.origin.y + r.size.height - radius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// Twice the signed area of a, b and the point; its sign tells which side of the line from a to b
// the point lies on.
double cross(ui::Point a, ui::Point b, double x, double y) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); }

// Inside or on an edge when the three signs never disagree, so either winding order works.
bool insideTriangle(double x, double y, ui::Point a, ui::Point b, ui::Point c) {
  const double d1 = cross(a, b, x, y), d2 = cross(b, c, x, y), d3 = cross(c, a, x, y);
  const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
  const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
  return !(negative && positive);
}

}  // namespace

// 0 gives 0.2, 100 gives 2.0, and the default maximum of 20 gives 0.56, which the label shows as
// "0.6x".
float speedFactor(int64_t value) { return static_cast<float>(value) / 100.0f * 1.8f + 0.2f; }

std::optional<SwiftlySlider::PickerDirection> SwiftlySlider::directionFromRaw(int raw) {
  if (raw == 0) return PickerDirection::horizontal;
  if (raw == 1) return PickerDirection::vertical;
  return std::nullopt;
}

SwiftlySlider::SwiftlySlider() { setUp(); }
SwiftlySlider::SwiftlySlider(const ui::Rect& frame) : ui::View(frame) { setUp(); }

void SwiftlySlider::setUp() {
  labelBackgroundColor = accent();
  barColor = accent().withAlphaComponent(0.2);
  labelFont = ui::Font::named("Helvetica Neue", 12).value_or(ui::Font::systemFont(12));
  setBackgroundColor(ui::Color::clear());
  // Set without setValue, so the thumb is first placed by layoutSubviews.
  value_ = minValue;
}

double SwiftlySlider::thickness() const {
  return direction == PickerDirection::horizontal ? frame().size.height : frame().size.width;
}
double SwiftlySlider::length() const {
  return direction == PickerDirection::horizontal ? frame().size.width : frame().size.height;
}

// Not clamped: a value outside the range, such as a normalValue above maxValue, gives a ratio
// below 0 or above 1.
double SwiftlySlider::ratio(int64_t v) const {
  int64_t span = 0, offset = 0;
  if (__builtin_sub_overflow(maxValue, minValue, &span) || __builtin_sub_overflow(v, minValue, &offset)) return 0;
  if (span == 0) return 0;
  return static_cast<double>(offset) / static_cast<double>(span);
}

void SwiftlySlider::setValue(int64_t v) {
  if (v >= maxValue)
    v = maxValue;
  else if (v <= minValue)
    v = minValue;
  value_ = v;
  updateSelectionFromValue();
  setNeedsDisplay();
}

std::optional<std::string> SwiftlySlider::accessibilityValue() const {
  char text[32];
  std::snprintf(text, sizeof text, "%.1fx", static_cast<double>(speedFactor(value_)));
  return std::string(text);
}

ui::Point SwiftlySlider::accessibilityActivationPoint() const {
  const ui::Rect b = bounds();
  if (direction == PickerDirection::horizontal) return ui::Point{b.origin.x + currentSelectionX_, b.midY()};
  return ui::Point{b.midX(), b.origin.y + currentSelectionY_};
}

// The thumb's centre travels from half a thumb in at one end to half a thumb in at the other. A
// 300×40 horizontal slider with range 0 to 20 and value 10 puts it at 20 + 260 × 0.5 = 150.
void SwiftlySlider::updateSelectionFromValue() {
  const double d = thickness();
  const double centre = d / 2 + (length() - d) * ratio(value_);
  if (direction == PickerDirection::horizontal)
    currentSelectionX_ = centre;
  else
    currentSelectionY_ = centre;
  image_ = makeTrackImage(frame().size);
}

ui::ImagePtr SwiftlySlider::makeTrackImage(ui::Size size) const {
  if (!(size.width > 0) || !(size.height > 0)) return nullptr;
  const double w = size.width, h = size.height;
  // The bar is a fifth of the thickness, centred across the slide axis: 8 points high from y = 16
  // in a frame 40 high. insideRoundedRect cuts the radius down to 4 there, so its ends are fully
  // round.
  const ui::Rect bar = direction == PickerDirection::horizontal ? ui::Rect{{0, 0.5 * h - 0.1 * h}, {w, 0.2 * h}}
                                                                : ui::Rect{{0.5 * w - 0.1 * w, 0}, {0.2 * w, h}};
  ui::GraphicsImageRendererFormat format;
  format.scale = ui::Screen::main().scale();
  const double radius = bgCornerRadius;
  const ui::Color first = bgColor, second = barColor;
  return ui::GraphicsImageRenderer(size, format).image([&](ui::GraphicsContext& context) {
    auto clip = [&](double x, double y) { return insideRoundedRect(x, y, bar, radius); };
    // bgColor goes down first and barColor over it, so a translucent barColor shows bgColor
    // through it.
    fillWhere(context, bar, first, clip);
    fillWhere(context, bar, second, clip);
  });
}

// The point is clamped half a thumb in from each edge on both axes. The value is minValue plus the
// truncated share of the span: on a 300×40 slider with range 0 to 20, x = 100 gives (100 − 20) /
// 260 × 20 ≈ 6.15, so 6. All checks come before any state changes, so a rejected touch leaves
// value and thumb as they were.
void SwiftlySlider::updateValue(ui::Point at) {
  const double d = thickness();
  const double m = d / 2;
  const double length = this->length();
  // A track no longer than the thumb leaves no room to slide: such a touch changes nothing.
  if (!(length - d > 0)) return;
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;
  int64_t span = 0;
  if (__builtin_sub_overflow(maxValue, minValue, &span)) return;
  double x = at.x, y = at.y;
  if (x < m)
    x = m;
  else if (x >= frame().size.width - m)
    x = frame().size.width - m;
  if (y < m)
    y = m;
  else if (y >= frame().size.height - m)
    y = frame().size.height - m;
  const double p = direction == PickerDirection::horizontal ? x : y;
  const double r = (p - m) / (length - d) * static_cast<double>(span);
  // Converting a double outside the int64 range is undefined, so results past about ±9.2e18 are
  // refused before the cast.
  if (!std::isfinite(r) || r >= 9.2e18 || r <= -9.2e18) return;
  int64_t next = 0;
  if (__builtin_add_overflow(minValue, static_cast<int64_t>(std::trunc(r)), &next)) return;
  // The thumb stays under the finger, clamped like the point above, not at the value's exact
  // position; the next updateSelectionFromValue moves it there.
  currentSelectionX_ = at.x;
  currentSelectionY_ = at.y;
  if (currentSelectionX_ < m)
    currentSelectionX_ = m;
  else if (currentSelectionX_ >= frame().size.width - m)
    currentSelectionX_ = frame().size.width - m;
  if (currentSelectionY_ < m)
    currentSelectionY_ = m;
  else if (currentSelectionY_ >= frame().size.height - m)
    currentSelectionY_ = frame().size.height - m;
  value_ = next;
  // The delegate hears every accepted touch, even one that leaves the value unchanged.
  if (auto d2 = delegate.lock()) d2->sliderValueChanged(value_);
  setNeedsDisplay();
}

void SwiftlySlider::layoutSubviews() {
  ui::View::layoutSubviews();
  updateSelectionFromValue();
}

// Only the first touch counts, and lifting the finger sets the value too.
void SwiftlySlider::touch(const std::vector<ui::Touch>& touches) {
  if (touches.empty()) return;
  updateValue(touches.front().location(this));
}

void SwiftlySlider::touchesBegan(const std::vector<ui::Touch>& touches) { touch(touches); }
void SwiftlySlider::touchesMoved(const std::vector<ui::Touch>& touches) { touch(touches); }
void SwiftlySlider::touchesEnded(const std::vector<ui::Touch>& touches) { touch(touches); }

void SwiftlySlider::draw(const ui::Rect& rect) {
  ui::View::draw(rect);
  auto* context = ui::GraphicsContext::current();
  if (!context) return;
  const bool horizontal = direction == PickerDirection::horizontal;
  const double d = thickness();

  // A triangle with its apex at 0.4 of the thickness and its base, 0.3 wide, 0.3 nearer the
  // origin. On a 40-high horizontal slider, the apex touches the bar's top at y = 16 and the base
  // lies at y = 4.
  if (useNormalIndicator) {
    const double s = 0.3 * (horizontal ? rect.size.height : rect.size.width);
    const double edge = 0.4 * (horizontal ? rect.size.height : rect.size.width);
    ui::Point a, b, c;
    if (horizontal) {
      const double xn = d / 2 + (frame().size.width - d) * ratio(normalValue);
      a = {xn, edge};
      b = {xn - s / 2, edge - s};
      c = {xn + s / 2, edge - s};
    } else {
      const double yn = d / 2 + (frame().size.height - d) * ratio(normalValue);
      a = {edge, yn};
      b = {edge - s, yn - s / 2};
      c = {edge - s, yn + s / 2};
    }
    const ui::Rect box{{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y})},
                       {std::max({a.x, b.x, c.x}) - std::min({a.x, b.x, c.x}),
                        std::max({a.y, b.y, c.y}) - std::min({a.y, b.y, c.y})}};
    fillWhere(*context, box, barColor, [&](double x, double y) { return insideTriangle(x, y, a, b, c); });
  }

  ui::Rect thumb;
  if (horizontal) {
    double left = currentSelectionX_ - d / 2;
    if (left >= rect.size.width - d)
      left = rect.size.width - d;
    else if (left < 0)
      left = 0;
    thumb = {{left, 0}, {d, d}};
  } else {
    double top = currentSelectionY_ - d / 2;
    if (top >= rect.size.height - d)
      top = rect.size.height - d;
    else if (top < 0)
      top = 0;
    thumb = {{0, top}, {d, d}};
  }

  // The track picture, made at the full frame size, is drawn into the rect shortened by one thumb
  // along the slide axis, so the bar spans the thumb centre's path.
  if (image_) {
    const ui::Rect into = horizontal ? ui::Rect{{rect.origin.x + d / 2, rect.origin.y}, {rect.size.width - d, rect.size.height}}
                                     : ui::Rect{{rect.origin.x, rect.origin.y + d / 2}, {rect.size.width, rect.size.height - d}};
    image_->draw(into);
  }

  // A sliderSize of zero in both sides draws the image over the thumb square. Any other size is
  // used as given, centred across the thickness and moved by sliderImageOffset. With an image no
  // circle or label is drawn.
  if (sliderImage) {
    ui::Rect place = thumb;
    if (!(sliderSize.width == 0 && sliderSize.height == 0))
      place = {{thumb.origin.x + sliderImageOffset.x, (d - sliderSize.height) / 2 + sliderImageOffset.y}, sliderSize};
    // The horizontal slider draws its image in a context turned upside down.
    if (horizontal) place.origin.y = rect.size.height - place.origin.y - place.size.height;
    sliderImage->draw(place);
    return;
  }
  // Without an image the thumb is a filled circle, labelled only when a font is set, with the text
  // lowered to sit mid-thumb.
  context->setFillColor(labelBackgroundColor);
  context->fillEllipse(thumb);
  if (!labelFont) return;
  char text[32];
  std::snprintf(text, sizeof text, "%.1fx", static_cast<double>(speedFactor(value_)));
  ui::TextAttributes attributes;
  attributes.font = *labelFont;
  attributes.foregroundColor = labelFontColor;
  ui::ParagraphStyle style;
  style.alignment = ui::TextAlignment::Center;
  attributes.paragraphStyle = style;
  context->drawString(text, ui::Rect{{thumb.origin.x, thumb.origin.y + (d - labelFont->lineHeight()) / 2}, {d, d}},
                      attributes);
}

ui::ImagePtr SwiftlySlider::render(std::vector<ui::GraphicsContext::DrawnString>* strings) {
  const ui::Rect b = bounds();
  return ui::GraphicsImageRenderer(b.size).image([&](ui::GraphicsContext&) { draw(b); }, strings);
}

}  // namespace lumora
