#pragma once
// The one export engine behind ExportSession. It plans the whole job (which source frame goes to
// which output time, which audio range plays where) before it decodes anything, then decodes each
// group of pictures once and only keeps the frames the plan still needs: a composition that plays
// a clip backwards in short slices is served window by window from the end in bounded memory.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/av/asset.h"
#include "platform/av/export_session.h"
#include "platform/av/video_composition.h"

namespace av::detail {

struct ExportJob {
  std::vector<TrackSegment> videoSegments;
  AffineTransform videoTransform;  // written as the output track's orientation
  float nominalFrameRate = 0;
  std::vector<TrackSegment> audioSegments;
  TimeRange timeRange;  // invalid: everything
  std::shared_ptr<const VideoComposition> videoComposition;
  ExportSession::PresetSettings settings;
  std::filesystem::path output;
  std::string muxer = "mp4";
  bool faststart = false;
  int64_t fileLengthLimit = 0;
  int threads = 0;  // 0: the codecs choose
  std::shared_ptr<std::atomic<bool>> cancelled;
  std::function<void(float)> progress;
};

enum class ExportOutcome { Completed, Failed, Cancelled };

ExportOutcome runExport(const ExportJob& job, core::Error* error, ExportStats* stats = nullptr);

}  // namespace av::detail
