/*
 * Renders by building a GraphicsContext with the renderer's bounds, scale and opacity, making it
 * the current context while the actions run, then wrapping its pixels in an Image at the same
 * scale.
 */
#include "platform/ui/image_renderer.h"

namespace ui {

GraphicsImageRenderer::GraphicsImageRenderer(Size size, GraphicsImageRendererFormat format)
    : bounds_({0, 0}, size), format_(format) {}

// Standardizing turns a rect with negative width or height into the same area with positive size.
GraphicsImageRenderer::GraphicsImageRenderer(Rect bounds, GraphicsImageRendererFormat format)
    : bounds_(bounds.standardized()), format_(format) {}

ImagePtr GraphicsImageRenderer::image(const std::function<void(GraphicsContext&)>& actions,
                                      std::vector<GraphicsContext::DrawnString>* record) const {
  // The bounds origin is passed so the actions can draw in the renderer's own coordinates.
  GraphicsContext context(bounds_.size, format_.scale, format_.opaque, bounds_.origin);
  GraphicsContext::push(&context);
  if (actions) actions(context);
  GraphicsContext::pop();
  // The drawn strings are copied before takePixels.
  if (record) *record = context.drawnStrings();
  return Image::withPixels(context.takePixels(), format_.scale);
}

}  // namespace ui
