#pragma once
// PNG (libpng) and JPEG (libjpeg) coding of RGBA pixels. Stateless; safe on any thread.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ui/pixel_buffer.h"

namespace ui {

using Bytes = std::vector<uint8_t>;

enum class ImageFormat { Unknown, Png, Jpeg, Gif };

class ImageCodec {
 public:
  // The format the bytes start with (by signature only).
  static ImageFormat sniff(const Bytes& bytes);

  static std::optional<PixelBuffer> decodePng(const Bytes& bytes);
  static std::optional<PixelBuffer> decodeJpeg(const Bytes& bytes);

  // Nothing for an empty picture.
  static std::optional<Bytes> encodePng(const PixelBuffer& pixels);
  // JPEG has no alpha: pixels are laid over black, as the platform's encoder does.
  // The quality is clamped to 0...1.
  static std::optional<Bytes> encodeJpeg(const PixelBuffer& pixels, double quality);
};

}  // namespace ui
