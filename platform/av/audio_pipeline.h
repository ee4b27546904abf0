#pragma once
// Internal: the sound of an export. Segments are decoded in target order, resampled,
// time-stretched with an atempo chain when scaled, and gaps are filled with silence.
#include <memory>
#include <vector>

#include "platform/av/export_muxer.h"

namespace av::detail {

class AudioPipelineImpl;

class AudioPipeline {
 public:
  AudioPipeline(std::vector<TrackSegment> segs, Muxer& mux, int threads);
  ~AudioPipeline();
  // Adds the AAC stream to the muxer's file.
  bool open(int bitRate, core::Error* err);
  // Encodes the sound up to output time `t`.
  bool pumpUntil(Time t, core::Error* err);
  bool finish(core::Error* err);

 private:
  std::unique_ptr<AudioPipelineImpl> impl_;
};

}  // namespace av::detail
