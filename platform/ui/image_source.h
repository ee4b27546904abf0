#pragma once
// The ImageIO image source: made from bytes (GIF, PNG or JPEG), it tells the frame count, makes
// each frame's image and gives each frame's properties. GIF frames are decoded up front, so a
// source is immutable after creation and may be read from any thread.
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/image.h"
#include "platform/ui/image_codec.h"

namespace ui {

// kCGImagePropertyGIFDictionary.
struct GifFrameProperties {
  // kCGImagePropertyGIFUnclampedDelayTime: the delay as the file states it, in seconds.
  // kCGImagePropertyGIFDelayTime: the same, with delays under 0.011 s read as 0.1 s.
  // Both absent when the frame has no graphic control extension.
  std::optional<double> unclampedDelayTime;
  std::optional<double> delayTime;
  std::optional<int> loopCount;
};

struct ImageProperties {
  int pixelWidth = 0;
  int pixelHeight = 0;
  std::optional<GifFrameProperties> gif;  // only for GIF sources
};

class ImageSource {
 public:
  // CGImageSourceCreateWithData: nothing for bytes of no known image format or an unreadable
  // GIF header.
  static std::shared_ptr<ImageSource> create(const Bytes& bytes);

  size_t count() const { return frames_.size(); }
  // Nothing for an index out of range or a frame that could not be decoded.
  ImagePtr createImage(size_t index) const;
  std::optional<ImageProperties> properties(size_t index) const;

 private:
  struct Frame {
    ImagePtr image;
    ImageProperties properties;
  };
  std::vector<Frame> frames_;
};

}  // namespace ui
