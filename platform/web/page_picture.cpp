#include "platform/web/page_picture.h"

#include "platform/ui/image_codec.h"

namespace web::page_picture {

Json viewportParameters(const PictureSize& size) {
  // The page is laid out at one pixel a point; the picture is taken at the screen's scale (see
  // screenshotParameters). An emulated scale above 1 makes the browser misplace touches and clicks.
  return {{"width", size.width}, {"height", size.height}, {"deviceScaleFactor", 1}, {"mobile", false}};
}

Json screenshotParameters(const PictureSize& size, double pageX, double pageY) {
  return {{"format", "png"},
          {"optimizeForSpeed", true},
          {"clip", {{"x", pageX}, {"y", pageY}, {"width", size.width}, {"height", size.height}, {"scale", size.scale}}}};
}

std::optional<ui::Bytes> decodeBase64(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  ui::Bytes out;
  out.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    int v = value(c);
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<uint8_t>((bits >> count) & 0xFF));
    }
  }
  return out;
}

std::optional<ui::PixelBuffer> decodeScreenshot(const std::string& base64) {
  auto png = decodeBase64(base64);
  if (!png) return std::nullopt;
  return ui::ImageCodec::decodePng(*png);
}

}  // namespace web::page_picture
