#pragma once
// GIF decoding through giflib, record by record, with the frames composited on the logical
// screen the way the platform's image source shows them (disposal modes, transparency, local
// palettes, interlace). A frame that cannot be decoded is kept as an empty slot so the others
// survive; the raw delay of each frame is kept as the file states it. Stateless; any thread.
#include <optional>
#include <vector>

#include "platform/ui/image_codec.h"
#include "platform/ui/pixel_buffer.h"

namespace ui {

class GifDecoder {
 public:
  struct Frame {
    // The composited picture (logical screen size); nothing when the frame could not be decoded.
    std::optional<PixelBuffer> image;
    // Whether a graphic control extension came before the frame; without one the file states no
    // delay, disposal or transparency for it.
    bool hasGraphicControl = false;
    int delayCentiseconds = 0;  // raw, unclamped
    int disposal = 0;           // 0 unspecified, 1 keep, 2 background, 3 previous
    int transparentIndex = -1;  // -1: none
  };
  struct Result {
    int width = 0;
    int height = 0;
    std::vector<Frame> frames;  // one per image record, in file order
    std::optional<int> loopCount;
  };

  // Nothing when the bytes are not a GIF or the header cannot be read.
  // `maxPixels` bounds the screen and the decoded frames together (tests lower it).
  static std::optional<Result> decode(const Bytes& bytes, uint64_t maxPixels = kMaxDecodedPixels);
};

}  // namespace ui
