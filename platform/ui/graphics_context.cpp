#include "platform/ui/graphics_context.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/image.h"
#include "platform/ui/text_measurer.h"

namespace ui {
namespace {

thread_local std::vector<GraphicsContext*> tStack;

int pixelCount(double points, double scale) {
  const double v = std::ceil(points * scale - 1e-9);
  if (!(v > 0)) return 0;
  return static_cast<int>(std::min(v, 16384.0));
}

uint8_t channel(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

}  // namespace

GraphicsContext::GraphicsContext(Size size, double scale, bool opaque, Point origin)
    : size_(size), scale_(scale > 0 ? scale : 1), origin_(origin),
      pixels_(pixelCount(size.width, scale_), pixelCount(size.height, scale_)) {
  if (opaque) {
    for (size_t i = 3; i < pixels_.rgba.size(); i += 4) pixels_.rgba[i] = 255;
  }
}

GraphicsContext* GraphicsContext::current() { return tStack.empty() ? nullptr : tStack.back(); }
void GraphicsContext::push(GraphicsContext* context) { tStack.push_back(context); }
void GraphicsContext::pop() {
  if (!tStack.empty()) tStack.pop_back();
}

void GraphicsContext::blend(int x, int y, Color c) {
  uint8_t* p = pixels_.at(x, y);
  const double sa = std::clamp(c.a, 0.0, 1.0);
  const double da = p[3] / 255.0;
  const double oa = sa + da * (1 - sa);
  if (oa <= 0) {
    p[0] = p[1] = p[2] = p[3] = 0;
    return;
  }
  const double src[3] = {c.r, c.g, c.b};
  for (int i = 0; i < 3; ++i) {
    const double d = p[i] / 255.0;
    p[i] = channel((src[i] * sa + d * da * (1 - sa)) / oa);
  }
  p[3] = channel(oa);
}

template <typename Inside>
void GraphicsContext::fillWhere(const Rect& box, Color color, Inside inside) {
  const Rect r = box.standardized();
  const int x0 = std::max(0, static_cast<int>(std::floor((r.minX() - origin_.x) * scale_)));
  const int y0 = std::max(0, static_cast<int>(std::floor((r.minY() - origin_.y) * scale_)));
  const int x1 = std::min(pixels_.width, static_cast<int>(std::ceil((r.maxX() - origin_.x) * scale_)));
  const int y1 = std::min(pixels_.height, static_cast<int>(std::ceil((r.maxY() - origin_.y) * scale_)));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // Pixel centres decide coverage.
      const Point p{origin_.x + (x + 0.5) / scale_, origin_.y + (y + 0.5) / scale_};
      if (inside(p)) blend(x, y, color);
    }
  }
}

void GraphicsContext::fill(const Rect& rect) { fill(rect, fill_); }

void GraphicsContext::fill(const Rect& rect, Color color) {
  const Rect r = rect.standardized();
  fillWhere(r, color, [&](Point p) {
    return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
  });
}

void GraphicsContext::fillEllipse(const Rect& rect) {
  const Rect r = rect.standardized();
  const double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
  if (rx <= 0 || ry <= 0) return;
  fillWhere(r, fill_, [&](Point p) {
    const double dx = (p.x - cx) / rx, dy = (p.y - cy) / ry;
    return dx * dx + dy * dy <= 1;
  });
}

void GraphicsContext::clear(const Rect& rect) {
  const Rect r = rect.standardized();
  const int x0 = std::max(0, static_cast<int>(std::floor((r.minX() - origin_.x) * scale_)));
  const int y0 = std::max(0, static_cast<int>(std::floor((r.minY() - origin_.y) * scale_)));
  const int x1 = std::min(pixels_.width, static_cast<int>(std::ceil((r.maxX() - origin_.x) * scale_)));
  const int y1 = std::min(pixels_.height, static_cast<int>(std::ceil((r.maxY() - origin_.y) * scale_)));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      uint8_t* p = pixels_.at(x, y);
      p[0] = p[1] = p[2] = p[3] = 0;
    }
  }
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect) {
  const PixelBuffer& src = image.pixels();
  const Rect r = rect.standardized();
  if (src.empty() || r.isEmpty()) return;
  const int x0 = std::max(0, static_cast<int>(std::floor((r.minX() - origin_.x) * scale_)));
  const int y0 = std::max(0, static_cast<int>(std::floor((r.minY() - origin_.y) * scale_)));
  const int x1 = std::min(pixels_.width, static_cast<int>(std::ceil((r.maxX() - origin_.x) * scale_)));
  const int y1 = std::min(pixels_.height, static_cast<int>(std::ceil((r.maxY() - origin_.y) * scale_)));
  for (int y = y0; y < y1; ++y) {
    const double py = origin_.y + (y + 0.5) / scale_;
    if (py < r.minY() || py >= r.maxY()) continue;
    const int sy = std::clamp(static_cast<int>((py - r.minY()) / r.height() * src.height), 0, src.height - 1);
    for (int x = x0; x < x1; ++x) {
      const double px = origin_.x + (x + 0.5) / scale_;
      if (px < r.minX() || px >= r.maxX()) continue;
      const int sx = std::clamp(static_cast<int>((px - r.minX()) / r.width() * src.width), 0, src.width - 1);
      const uint8_t* s = src.at(sx, sy);
      blend(x, y, Color(s[0] / 255.0, s[1] / 255.0, s[2] / 255.0, s[3] / 255.0));
    }
  }
}

void GraphicsContext::drawText(const std::u16string& text, Point origin, const TextAttributes& attributes) {
  const Font font = attributes.font.value_or(TextMeasurer::defaultFont());
  const Color color = attributes.foregroundColor.value_or(Color::black());
  const auto adv = TextMeasurer::advances(text, font);
  const double lineHeight = TextMeasurer::lineHeight(font);
  double x = origin.x, y = origin.y;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n') {
      x = origin.x;
      y += lineHeight;
      continue;
    }
    if (text[i] != u' ' && adv[i] > 0) {
      // A glyph is a box a little inside its cell, so letters stay apart.
      fill(Rect(x + adv[i] * 0.1, y + lineHeight * 0.15, adv[i] * 0.8, lineHeight * 0.7), color);
    }
    x += adv[i];
  }
}

void GraphicsContext::drawString(const std::string& text, Point at, const TextAttributes& attributes) {
  const std::u16string u = toUtf16(text);
  const Size s = TextMeasurer::size(u, attributes.font.value_or(TextMeasurer::defaultFont()));
  strings_.push_back({text, Rect(at, s), attributes});
  drawText(u, at, attributes);
}

void GraphicsContext::drawString(const std::string& text, const Rect& in, const TextAttributes& attributes) {
  const std::u16string u = toUtf16(text);
  const Size s = TextMeasurer::size(u, attributes.font.value_or(TextMeasurer::defaultFont()));
  const Rect r = in.standardized();
  double x = r.minX();
  const TextAlignment align =
      attributes.paragraphStyle ? attributes.paragraphStyle->alignment : TextAlignment::Natural;
  if (align == TextAlignment::Center) x += (r.width() - s.width) / 2;
  if (align == TextAlignment::Right) x += r.width() - s.width;
  const Point at{x, r.minY()};
  strings_.push_back({text, Rect(at, s), attributes});
  drawText(u, at, attributes);
}

}  // namespace ui
