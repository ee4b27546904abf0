#pragma once
// UIGraphicsImageRenderer: runs drawing actions on a fresh context and returns the image.
// The default format draws at scale 1 (images keep their size in points at any scale) and is
// not opaque.
#include <functional>

#include "platform/ui/geometry.h"
#include "platform/ui/graphics_context.h"
#include "platform/ui/image.h"

namespace ui {

struct GraphicsImageRendererFormat {
  double scale = 1;
  bool opaque = false;
  static GraphicsImageRendererFormat defaultFormat() { return {}; }
};

class GraphicsImageRenderer {
 public:
  explicit GraphicsImageRenderer(Size size,
                                 GraphicsImageRendererFormat format = GraphicsImageRendererFormat::defaultFormat());
  explicit GraphicsImageRenderer(Rect bounds,
                                 GraphicsImageRendererFormat format = GraphicsImageRendererFormat::defaultFormat());

  const Rect& bounds() const { return bounds_; }
  const GraphicsImageRendererFormat& format() const { return format_; }

  // The context is current on this thread while the actions run. When `record` is given it
  // receives the strings the actions drew.
  ImagePtr image(const std::function<void(GraphicsContext&)>& actions,
                 std::vector<GraphicsContext::DrawnString>* record = nullptr) const;

 private:
  Rect bounds_;
  GraphicsImageRendererFormat format_;
};

}  // namespace ui
