#pragma once
// AVMutableVideoComposition: how the picture is rendered (render size, frame rate) and, per time
// range, how each track's frames are placed (a transform from frame pixels to render pixels) over
// the instruction's background colour.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/av/asset.h"

namespace av {

// A CGColor in device RGB, components 0 to 1.
struct Color {
  double red = 0, green = 0, blue = 0, alpha = 1;
  static Color black() { return {0, 0, 0, 1}; }
  static Color white() { return {1, 1, 1, 1}; }
  bool operator==(const Color&) const = default;
};

class VideoCompositionLayerInstruction {
 public:
  // AVMutableVideoCompositionLayerInstruction(assetTrack:).
  static std::shared_ptr<VideoCompositionLayerInstruction> make(const std::shared_ptr<AssetTrack>& track) {
    auto li = std::make_shared<VideoCompositionLayerInstruction>();
    li->trackID = track ? track->trackID() : kInvalidTrackID;
    return li;
  }
  // setTransform(_:at:): the transform holds from `at` until the next one set or ramp.
  void setTransform(const AffineTransform& t, Time at) { setTransformRamp(t, t, TimeRange(at, Time::zero())); }
  // setTransformRamp(fromStart:toEnd:timeRange:): each component moves linearly from `from` to
  // `to` over `range`; `to` then holds until the next change. Before the first change the first
  // change's starting transform holds.
  void setTransformRamp(const AffineTransform& from, const AffineTransform& to, const TimeRange& range) {
    if (!range.isValid()) return;
    Ramp r{range, from, to};
    auto pos = std::upper_bound(ramps.begin(), ramps.end(), r,
                                [](const Ramp& x, const Ramp& y) { return x.range.start < y.range.start; });
    ramps.insert(pos, r);
  }
  AffineTransform transformAt(Time t) const {
    if (ramps.empty()) return {};
    const Ramp* cur = nullptr;
    for (const Ramp& r : ramps)
      if (r.range.start <= t) cur = &r;
    if (!cur) return ramps.front().from;
    if (cur->range.duration <= Time::zero() || t >= cur->range.end()) return cur->to;
    double f = (t - cur->range.start).seconds() / cur->range.duration.seconds();
    auto mix = [f](double a, double b) { return a + (b - a) * f; };
    const AffineTransform &a = cur->from, &b = cur->to;
    return {mix(a.a, b.a), mix(a.b, b.b), mix(a.c, b.c), mix(a.d, b.d), mix(a.tx, b.tx), mix(a.ty, b.ty)};
  }
  // Whether the transform changes over time (a ramp between different transforms).
  bool hasRamp() const {
    return std::any_of(ramps.begin(), ramps.end(), [](const Ramp& r) { return !(r.from == r.to); });
  }

  struct Ramp {
    TimeRange range;
    AffineTransform from, to;
  };
  int32_t trackID = kInvalidTrackID;
  std::vector<Ramp> ramps;  // by start time
};

struct VideoCompositionInstruction {
  TimeRange timeRange;
  std::vector<std::shared_ptr<VideoCompositionLayerInstruction>> layerInstructions;
  // Shows wherever no layer covers the render area (bands of a padded picture). Opaque only.
  Color backgroundColor = Color::black();
};

struct VideoComposition {
  // Pixels; rounded down to even numbers when written.
  Size renderSize;
  Time frameDuration = Time(1, 30);
  std::vector<std::shared_ptr<VideoCompositionInstruction>> instructions;
};

using MutableVideoComposition = VideoComposition;
using MutableVideoCompositionInstruction = VideoCompositionInstruction;
using MutableVideoCompositionLayerInstruction = VideoCompositionLayerInstruction;

}  // namespace av
