#pragma once
// Internal: time arithmetic and limits shared by the export engine's parts.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/av/asset.h"
#include "platform/av/export_session.h"
#include "platform/av/media_io.h"

extern "C" {
#include <libavutil/rational.h>
}

namespace av::detail {

// The stats of the export running on this thread (never null while an export runs).
extern thread_local ExportStats* tStats;

Time tbTime(int64_t v, AVRational tb);
// t in time-base units, rounded.
int64_t toTb(Time t, AVRational tb);
// x × num / den, exact where the timescales allow.
Time scaleTime(Time x, Time num, Time den);
Time mapToSource(const TrackSegment& seg, Time t);
// Keeps the part of each segment inside `range` and moves it to start at zero. An invalid range
// keeps everything; a range of no length keeps nothing.
std::vector<TrackSegment> clipSegments(const std::vector<TrackSegment>& segs, const TimeRange& range);
Time segmentsEnd(const std::vector<TrackSegment>& segs);
core::Error failure(int code, std::string text);
// Rounded to the nearest even number, at least 2.
int evenDown(double v);

// Bit rates that make the whole duration fit in a file-length limit (0: none): the picture's rate
// cap (0: no cap) and the sound's rate. `fits` is false when no sensible rate fits.
struct RateBudget {
  int64_t video = 0;
  int audio = 0;
  bool fits = true;
};
RateBudget fileLengthBudget(int64_t limit, double seconds, size_t videoFrames, bool hasVideo, bool hasAudio,
                            int audioRate);

}  // namespace av::detail
