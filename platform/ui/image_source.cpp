/*
 * Builds an ImageSource by sniffing the bytes. A GIF is decoded at once into all its frames, each
 * carrying the file's size, delays and loop count. A PNG or JPEG becomes one frame through
 * Image::fromData. Unknown bytes or a GIF that fails to decode give nullptr. A PNG or JPEG that
 * fails to decode still gives a one-frame source whose image is null and whose size is 0 × 0.
 */
#include "platform/ui/image_source.h"

#include "platform/ui/gif_decoder.h"

namespace ui {

std::shared_ptr<ImageSource> ImageSource::create(const Bytes& bytes) {
  auto source = std::make_shared<ImageSource>();
  switch (ImageCodec::sniff(bytes)) {
    case ImageFormat::Gif: {
      auto gif = GifDecoder::decode(bytes);
      if (!gif) return nullptr;
      for (auto& f : gif->frames) {
        Frame frame;
        frame.properties.pixelWidth = gif->width;
        frame.properties.pixelHeight = gif->height;
        GifFrameProperties props;
        // A frame without a graphic control extension leaves both delays absent.
        if (f.hasGraphicControl) {
          const double raw = f.delayCentiseconds / 100.0;
          props.unclampedDelayTime = raw;
          // Centiseconds to seconds: 7 gives 0.07 s for both delays, while 1 gives an unclamped
          // 0.01 s and a delayTime of 0.1 s.
          props.delayTime = raw < 0.011 ? 0.1 : raw;
        }
        props.loopCount = gif->loopCount;
        frame.properties.gif = props;
        // A frame whose pixels did not decode keeps a null image but still counts.
        if (f.image) frame.image = Image::withPixels(std::move(*f.image));
        source->frames_.push_back(std::move(frame));
      }
      return source;
    }
    case ImageFormat::Png:
    case ImageFormat::Jpeg: {
      Frame frame;
      frame.image = Image::fromData(bytes);
      if (frame.image) {
        frame.properties.pixelWidth = frame.image->pixels().width;
        frame.properties.pixelHeight = frame.image->pixels().height;
      }
      source->frames_.push_back(std::move(frame));
      return source;
    }
    case ImageFormat::Unknown:
      return nullptr;
  }
  // Reached only if the format enum holds a value outside the cases above.
  return nullptr;
}

ImagePtr ImageSource::createImage(size_t index) const {
  return index < frames_.size() ? frames_[index].image : nullptr;
}

std::optional<ImageProperties> ImageSource::properties(size_t index) const {
  if (index >= frames_.size()) return std::nullopt;
  return frames_[index].properties;
}

}  // namespace ui
