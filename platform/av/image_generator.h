#pragma once
// AVAssetImageGenerator: one decoded picture of an asset's first video track at a time, as RGBA,
// optionally turned by the track's transform and scaled to fit a maximum size. Synchronous; call
// it from a background queue for anything but tiny files.
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/av/asset.h"

namespace av {

// A picture independent of the UI layer: 8-bit RGBA rows, top to bottom, no padding.
struct RGBAImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4
};

class ImageGenerator {
 public:
  explicit ImageGenerator(std::shared_ptr<Asset> asset) : asset_(std::move(asset)) {}

  bool appliesPreferredTrackTransform = false;
  // (0, 0): full size. Otherwise the picture is scaled down to fit, keeping its aspect.
  Size maximumSize;

  struct Result {
    RGBAImage image;
    Time actualTime;
  };
  // copyCGImage(at:actualTime:): the picture on screen at `time` (the last one at or before it).
  std::optional<Result> copyImage(Time time, core::Error* error = nullptr) const;

 private:
  std::shared_ptr<Asset> asset_;
};

}  // namespace av
