/*
 * Drawing contexts over cairo. A context either owns an ARGB32 image surface sized in pixels or
 * wraps a borrowed cairo context. Callers draw in points; an owned context's matrix scales by
 * scale_ and shifts by origin, so coordinates map to pixels. A thread-local stack tracks the
 * current context through push, pop and current. Each string drawn is also recorded in strings_
 * with its measured rectangle, and pixels() reads the surface back on every call.
 */
#include "platform/ui/graphics_context.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/cairo_drawing.h"
#include "platform/ui/image.h"
#include "platform/ui/text_measurer.h"

namespace ui {
namespace {

thread_local std::vector<GraphicsContext*> tStack;

int pixelCount(double points, double scale) {
  // The epsilon keeps rounding error from adding a pixel: 50 points at scale 2 whose product comes
  // out a hair above 100 still gives 100. Zero, negative and NaN sizes give 0, and each side is
  // capped at 16384 pixels.
  const double v = std::ceil(points * scale - 1e-9);
  if (!(v > 0)) return 0;
  return static_cast<int>(std::min(v, 16384.0));
}

}  // namespace

GraphicsContext::GraphicsContext(Size size, double scale, bool opaque, Point origin)
    : size_(size), scale_(scale > 0 ? scale : 1), origin_(origin) {
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelCount(size.width, scale_),
                                        pixelCount(size.height, scale_));
  cr_ = cairo_create(surface_);
  // An opaque context starts black; any other keeps the surface's initial transparent contents.
  if (opaque) {
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_paint(cr_);
  }
  cairo_scale(cr_, scale_, scale_);
  cairo_translate(cr_, -origin.x, -origin.y);
}

GraphicsContext::GraphicsContext(cairo_t* borrowed, Size size)
    : size_(size), scale_(1), surface_(cairo_surface_reference(cairo_get_target(borrowed))), cr_(cairo_reference(borrowed)) {
  // A borrowed context takes references to both the cairo context and its surface and saves the
  // cairo state. The destructor restores that state, so transforms and colours set here do not
  // carry over into the lender's context.
  cairo_save(cr_);
  borrowed_ = true;
}

GraphicsContext::~GraphicsContext() {
  if (borrowed_) cairo_restore(cr_);
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

const PixelBuffer& GraphicsContext::pixels() const {
  draw::readPixels(surface_, readBack_);
  return readBack_;
}

// Moves the read-back buffer out; the next pixels() or takePixels() call refills it from the
// surface.
PixelBuffer GraphicsContext::takePixels() {
  draw::readPixels(surface_, readBack_);
  return std::move(readBack_);
}

GraphicsContext* GraphicsContext::current() { return tStack.empty() ? nullptr : tStack.back(); }
void GraphicsContext::push(GraphicsContext* context) { tStack.push_back(context); }
void GraphicsContext::pop() {
  if (!tStack.empty()) tStack.pop_back();
}

void GraphicsContext::fill(const Rect& rect) { fill(rect, fill_); }

void GraphicsContext::fill(const Rect& rect, Color color) {
  const Rect r = rect.standardized();
  draw::setColor(cr_, color);
  cairo_rectangle(cr_, r.minX(), r.minY(), r.width(), r.height());
  cairo_fill(cr_);
}

void GraphicsContext::fillEllipse(const Rect& rect) {
  const Rect r = rect.standardized();
  if (r.isEmpty()) return;
  cairo_save(cr_);
  // The unit circle is built under a scaled matrix and the state is restored before filling. Cairo
  // keeps the path in device space, so the path stays an ellipse.
  cairo_translate(cr_, r.midX(), r.midY());
  cairo_scale(cr_, r.width() / 2, r.height() / 2);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr_);
  draw::setColor(cr_, fill_);
  cairo_fill(cr_);
}

void GraphicsContext::clear(const Rect& rect) {
  const Rect r = rect.standardized();
  cairo_save(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  cairo_rectangle(cr_, r.minX(), r.minY(), r.width(), r.height());
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect) { draw::picture(cr_, image.pixels(), rect); }

void GraphicsContext::drawString(const std::string& text, Point at, const TextAttributes& attributes) {
  const std::u16string u = toUtf16(text);
  const Size s = TextMeasurer::size(u, attributes.font.value_or(TextMeasurer::defaultFont()));
  // The recorded rectangle is the measured text size placed at the given point.
  strings_.push_back({text, Rect(at, s), attributes});
  draw::TextBox box;
  box.rect = Rect(at, Size{0, 0});
  box.wrap = false;
  draw::text(cr_, AttributedString(u), attributes, box);
}

void GraphicsContext::drawString(const std::string& text, const Rect& in, const TextAttributes& attributes) {
  const std::u16string u = toUtf16(text);
  const Size s = TextMeasurer::size(u, attributes.font.value_or(TextMeasurer::defaultFont()));
  const Rect r = in.standardized();
  double x = r.minX();
  const TextAlignment align =
      attributes.paragraphStyle ? attributes.paragraphStyle->alignment : TextAlignment::Natural;
  // Only the recorded rectangle is shifted here. With a 100-wide box and 40-wide text, it records
  // x + 30 for Center and x + 60 for Right; the drawing is aligned by the text box.
  if (align == TextAlignment::Center) x += (r.width() - s.width) / 2;
  if (align == TextAlignment::Right) x += r.width() - s.width;
  strings_.push_back({text, Rect(Point{x, r.minY()}, s), attributes});
  draw::TextBox box;
  box.rect = r;
  box.alignment = align;
  box.lineBreak = attributes.paragraphStyle ? attributes.paragraphStyle->lineBreakMode : LineBreakMode::ByWordWrapping;
  draw::clippedText(cr_, r, AttributedString(u), attributes, box);
}

}  // namespace ui
