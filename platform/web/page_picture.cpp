#include "platform/web/page_picture.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/image_codec.h"

namespace web::page_picture {

Json viewportParameters(const PictureSize& size) {
  return {{"width", size.width}, {"height", size.height}, {"deviceScaleFactor", size.scale}, {"mobile", false}};
}

const std::string& videoFramesScript() {
  // The frame keeps its aspect inside the element (the default object-fit), centred.
  static const std::string script = R"JS((function () {
  var frames = [];
  var videos = document.querySelectorAll('video');
  for (var i = 0; i < videos.length; i++) {
    var v = videos[i];
    if (v.readyState < 2 || !v.videoWidth || !v.videoHeight) continue;
    var r = v.getBoundingClientRect();
    if (r.width < 1 || r.height < 1 || r.right <= 0 || r.bottom <= 0 ||
        r.left >= innerWidth || r.top >= innerHeight) continue;
    var fit = Math.min(r.width / v.videoWidth, r.height / v.videoHeight);
    var w = v.videoWidth * fit, h = v.videoHeight * fit;
    var x = r.left + (r.width - w) / 2, y = r.top + (r.height - h) / 2;
    var canvas = document.createElement('canvas');
    canvas.width = Math.max(1, Math.round(w * devicePixelRatio));
    canvas.height = Math.max(1, Math.round(h * devicePixelRatio));
    try {
      canvas.getContext('2d').drawImage(v, 0, 0, canvas.width, canvas.height);
      frames.push({ x: x, y: y, w: w, h: h, png: canvas.toDataURL('image/png') });
    } catch (e) {
      // A frame from another origin cannot be read: the browser's own picture stays.
    }
  }
  return frames;
})())JS";
  return script;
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

std::optional<ui::PixelBuffer> decodeScreenshot(const Json* result) {
  if (!result) return std::nullopt;
  auto data = result->find("data");
  if (data == result->end() || !data->is_string()) return std::nullopt;
  auto png = decodeBase64(data->get_ref<const std::string&>());
  if (!png) return std::nullopt;
  return ui::ImageCodec::decodePng(*png);
}

void drawVideoFrames(ui::PixelBuffer& picture, const std::string& framesJson, double scale) {
  Json frames = Json::parse(framesJson, nullptr, false);
  if (!frames.is_array() || !(scale > 0)) return;
  static const std::string prefix = "data:image/png;base64,";
  for (const auto& frame : frames) {
    if (!frame.is_object()) continue;
    const std::string url = frame.value("png", "");
    if (url.rfind(prefix, 0) != 0) continue;
    auto bytes = decodeBase64(std::string_view(url).substr(prefix.size()));
    if (!bytes) continue;
    auto pixels = ui::ImageCodec::decodePng(*bytes);
    if (!pixels || pixels->empty()) continue;
    const double x = frame.value("x", 0.0) * scale, y = frame.value("y", 0.0) * scale;
    const double w = frame.value("w", 0.0) * scale, h = frame.value("h", 0.0) * scale;
    if (!std::isfinite(x) || !std::isfinite(y) || !(w >= 1) || !(h >= 1) || w > 1e5 || h > 1e5) continue;
    const int left = std::max(0, static_cast<int>(std::lround(x)));
    const int top = std::max(0, static_cast<int>(std::lround(y)));
    const int right = std::min(picture.width, static_cast<int>(std::lround(x + w)));
    const int bottom = std::min(picture.height, static_cast<int>(std::lround(y + h)));
    // Nearest sample: the canvas is already at the picture's scale, so this is one to one.
    for (int py = top; py < bottom; ++py) {
      const int sy = std::clamp(static_cast<int>((py + 0.5 - y) / h * pixels->height), 0, pixels->height - 1);
      for (int px = left; px < right; ++px) {
        const int sx = std::clamp(static_cast<int>((px + 0.5 - x) / w * pixels->width), 0, pixels->width - 1);
        const uint8_t* from = pixels->at(sx, sy);
        uint8_t* to = picture.at(px, py);
        const unsigned a = from[3];
        for (int c = 0; c < 3; ++c) to[c] = static_cast<uint8_t>((from[c] * a + to[c] * (255 - a)) / 255);
        to[3] = 255;
      }
    }
  }
}

}  // namespace web::page_picture
