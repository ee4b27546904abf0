#pragma once
// A page's picture: the browser's screenshot of the viewport, laid out at the view's size and
// scale, with the current frame of every showing video drawn in at its place. Headless Chromium
// without a GPU draws a video element through its video layer, which its screenshot leaves out
// (the area comes back black), so each frame is read from the page as a canvas picture and laid
// over the screenshot here.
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
// The script that reads the showing videos' current frames: an array of
// {x, y, w, h, png} (CSS pixels of the frame's place, PNG data URL of the frame).
const std::string& videoFramesScript();
// Page.captureScreenshot's answer as pixels; nothing when it holds no PNG.
std::optional<ui::PixelBuffer> decodeScreenshot(const Json* result);
// Draws the frames the script returned (its JSON text) into `picture` at `scale` pixels a point.
void drawVideoFrames(ui::PixelBuffer& picture, const std::string& framesJson, double scale);
// Base64 text as bytes; nothing when it is not Base64.
std::optional<ui::Bytes> decodeBase64(std::string_view text);

}  // namespace page_picture
}  // namespace web
