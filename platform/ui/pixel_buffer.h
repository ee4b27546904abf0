#pragma once
// Straight (not premultiplied) RGBA pixels, 8 bits a channel, rows top to bottom, no padding.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ui {

struct PixelBuffer {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  PixelBuffer() = default;
  PixelBuffer(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

  bool empty() const { return width <= 0 || height <= 0; }
  uint8_t* at(int x, int y) { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
  const uint8_t* at(int x, int y) const {
    return rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
  }
  bool operator==(const PixelBuffer&) const = default;
};

// Decoders refuse pictures larger than this many pixels (256 MB of RGBA), so a hostile header
// cannot make us allocate without bound.
inline constexpr uint64_t kMaxDecodedPixels = uint64_t{1} << 26;

}  // namespace ui
