#pragma once
// Internal: putting a decoded picture into the render area of a video composition. Quarter turns,
// mirrors, scaling and offsets are done exactly (rows and columns moved, swscale for the size);
// any other transform falls back to a nearest-neighbour warp.
#include "platform/av/geometry.h"
#include "platform/av/media_io.h"
#include "platform/av/video_composition.h"

struct SwsContext;

namespace av::detail {

// A scaler kept while its input and output stay the same, sliced over threads as ffmpeg's own
// scale filter does.
class Scaler {
 public:
  Scaler() = default;
  Scaler(const Scaler&) = delete;
  Scaler& operator=(const Scaler&) = delete;
  ~Scaler();
  bool scale(const AVFrame* src, AVFrame* dst);

 private:
  SwsContext* ctx_ = nullptr;
  int sw_ = 0, sh_ = 0, sf_ = -1, dw_ = 0, dh_ = 0;
};

// (Re)allocates `f` as a writable YUV 4:2:0 picture of the given size. False when out of memory.
bool ensurePicture(AVFrame* f, int width, int height);

class PicturePlacer {
 public:
  // Fills `dst` (YUV 4:2:0) with `background` and draws `src` (YUV 4:2:0) through `t`, which maps
  // source pixels to render pixels. False when a buffer cannot be made.
  bool place(const AVFrame* src, AVFrame* dst, const AffineTransform& t, const Color& background);

 private:
  FramePtr oriented_{av_frame_alloc()};
  FramePtr scaled_{av_frame_alloc()};
  Scaler scaler_;
};

}  // namespace av::detail
