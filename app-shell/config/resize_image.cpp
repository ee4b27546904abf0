/*
 * Redraws an image into a fresh renderer canvas of the requested size, stretching it to fill;
 * without a source the canvas stays empty.
 */
#include "app-shell/config/resize_image.h"

#include "platform/ui/image_renderer.h"

namespace lumora {

ui::ImagePtr resizeImage(const ui::ImagePtr& image, double width, double height) {
  ui::GraphicsImageRenderer renderer(ui::Size{width, height});
  return renderer.image([&](ui::GraphicsContext&) {
    if (image) image->draw(ui::Rect(0, 0, width, height));
  });
}

}  // namespace lumora
