#pragma once
// AVMutableVideoComposition: how the picture is rendered (render size, frame rate) and, per time
// range, how each track's frames are placed (a transform from frame pixels to render pixels).
#include <memory>
#include <utility>
#include <vector>

#include "platform/av/asset.h"

namespace av {

class VideoCompositionLayerInstruction {
 public:
  // AVMutableVideoCompositionLayerInstruction(assetTrack:).
  static std::shared_ptr<VideoCompositionLayerInstruction> make(const std::shared_ptr<AssetTrack>& track) {
    auto li = std::make_shared<VideoCompositionLayerInstruction>();
    li->trackID = track ? track->trackID() : kInvalidTrackID;
    return li;
  }
  // The transform holds from `at` until the next one set.
  void setTransform(const AffineTransform& t, Time at) {
    transforms.emplace_back(at, t);
  }
  AffineTransform transformAt(Time t) const {
    AffineTransform result;
    Time best = Time::invalid();
    for (auto& [at, tr] : transforms)
      if (at <= t && (!best.isValid() || at >= best)) {
        best = at;
        result = tr;
      }
    if (!best.isValid() && !transforms.empty()) return transforms.front().second;
    return result;
  }

  int32_t trackID = kInvalidTrackID;
  std::vector<std::pair<Time, AffineTransform>> transforms;
};

struct VideoCompositionInstruction {
  TimeRange timeRange;
  std::vector<std::shared_ptr<VideoCompositionLayerInstruction>> layerInstructions;
};

struct VideoComposition {
  Size renderSize;
  Time frameDuration = Time(1, 30);
  std::vector<std::shared_ptr<VideoCompositionInstruction>> instructions;
};

using MutableVideoComposition = VideoComposition;
using MutableVideoCompositionInstruction = VideoCompositionInstruction;
using MutableVideoCompositionLayerInstruction = VideoCompositionLayerInstruction;

}  // namespace av
