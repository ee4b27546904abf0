#pragma once
// The one export engine behind ExportSession. It plans the whole job (which source frame goes to
// which output time, which audio range plays where) before it decodes anything, then decodes each
// group of pictures and keeps a picture only while the plan uses it soon: a composition that plays
// a clip backwards in short slices is served window by window from the end in bounded memory.
// Its parts: video_reader (index, decode), picture_placement, audio_pipeline, export_muxer and
// passthrough_export.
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
  int threads = 0;  // 0: the encoder chooses, and a few threads decode
  std::shared_ptr<std::atomic<bool>> cancelled;
  std::function<void(float)> progress;
};

enum class ExportOutcome { Completed, Failed, Cancelled };

ExportOutcome runExport(const ExportJob& job, core::Error* error, ExportStats* stats = nullptr);

// Stream copy of segments that each come whole from one file (the Passthrough preset).
ExportOutcome passthrough(const ExportJob& job, const std::vector<TrackSegment>& vsegs,
                          const std::vector<TrackSegment>& asegs, core::Error* error);

// How many exports of the process run at once (the others wait), and the most seen running since
// the limit was last set.
void setConcurrentExportLimit(int limit);
int peakConcurrentExports();
// Exports started and not yet ended (their completions included), and those of them waiting on
// their queue for their turn.
int exportsInFlight();
int exportsWaitingForASlot();

// Bytes of decoded pictures an export may hold in memory at once, and park in its temporary file
// (tests and benchmarks change them).
void setHeldPictureBudget(size_t bytes);
void setSpilledPictureBudget(size_t bytes);

}  // namespace av::detail
