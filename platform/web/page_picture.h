#pragma once
// A page's picture: the browser's screenshot of the viewport, laid out at the view's size and drawn at
// the screen's scale. The browser draws a playing video's frame into it itself (software compositing).
#include <optional>
#include <string>

#include "platform/ui/image.h"
#include "platform/ui/pixel_buffer.h"
#include "platform/web/devtools_values.h"

namespace web {

// One picture asked for: the viewport in points and pixels a point.
struct PictureSize {
  int width = 0;
  int height = 0;
  double scale = 0;
  bool operator==(const PictureSize&) const = default;
};

namespace page_picture {

// Emulation.setDeviceMetricsOverride's parameters for `size`.
Json viewportParameters(const PictureSize& size);
// Page.captureScreenshot's parameters for the viewport scrolled to (pageX, pageY) in CSS pixels,
// drawn at `size.scale` pixels a point.
Json screenshotParameters(const PictureSize& size, double pageX, double pageY);
// Page.captureScreenshot's data (Base64 PNG) as pixels; nothing when it holds no PNG. Any thread.
std::optional<ui::PixelBuffer> decodeScreenshot(const std::string& base64);
// Base64 text as bytes; nothing when it is not Base64.
std::optional<ui::Bytes> decodeBase64(std::string_view text);

}  // namespace page_picture
}  // namespace web
