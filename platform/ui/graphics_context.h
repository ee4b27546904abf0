#pragma once
// A bitmap drawing context (CGContext / the image renderer's context) on a Cairo image surface.
// Coordinates are points from the top-left; the context turns them into pixels by its scale.
// Text is laid out and drawn with Pango, and every string drawn is recorded so tests can check
// where it went. One thread at a time; the current-context stack is per thread.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/attributed_string.h"
#include "platform/ui/color.h"
#include "platform/ui/geometry.h"
#include "platform/ui/pixel_buffer.h"

struct _cairo;
struct _cairo_surface;

namespace ui {

class Image;

class GraphicsContext {
 public:
  // `origin` is the point drawn at the top-left pixel (a renderer over bounds not at zero).
  GraphicsContext(Size size, double scale, bool opaque = false, Point origin = {});
  // A context drawing through another painter's Cairo context, in the coordinates it draws in now
  // (a view's draw(rect) inside a picture of its window). The painter's state is restored after.
  GraphicsContext(_cairo* borrowed, Size size);
  ~GraphicsContext();
  GraphicsContext(const GraphicsContext&) = delete;
  GraphicsContext& operator=(const GraphicsContext&) = delete;

  Size size() const { return size_; }
  double scale() const { return scale_; }
  // The picture so far, read back from the surface (straight alpha).
  const PixelBuffer& pixels() const;
  PixelBuffer takePixels();

  void setFillColor(Color color) { fill_ = color; }
  Color fillColor() const { return fill_; }
  // UIRectFill / fill(_:): the rectangle in the fill colour, laid over what is there.
  void fill(const Rect& rect);
  void fill(const Rect& rect, Color color);
  void fillEllipse(const Rect& rect);
  // Replaces pixels instead of blending (clearing to transparent).
  void clear(const Rect& rect);
  // UIImage.draw(in:): scaled to the rectangle (aspect not kept), laid over what is there.
  void drawImage(const Image& image, const Rect& rect);

  struct DrawnString {
    std::string text;
    Rect rect;  // the text's box in the layout model's metrics
    TextAttributes attributes;
  };
  // NSString.draw(at:withAttributes:).
  void drawString(const std::string& text, Point at, const TextAttributes& attributes);
  // draw(in:withAttributes:): aligned in the rectangle by the paragraph style, clipped to it.
  void drawString(const std::string& text, const Rect& in, const TextAttributes& attributes);
  const std::vector<DrawnString>& drawnStrings() const { return strings_; }

  // The Cairo context, in points (origin and scale applied). For the view and layer painter.
  _cairo* cairo() const { return cr_; }

  // The innermost context pushed on this thread (UIGraphicsGetCurrentContext), or null.
  static GraphicsContext* current();
  static void push(GraphicsContext* context);
  static void pop();

 private:
  Size size_;
  double scale_;
  Point origin_;
  _cairo_surface* surface_ = nullptr;
  _cairo* cr_ = nullptr;
  bool borrowed_ = false;
  mutable PixelBuffer readBack_;
  Color fill_ = Color::black();
  std::vector<DrawnString> strings_;
};

}  // namespace ui
