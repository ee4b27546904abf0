#include "platform/av/export_support.h"

#include <algorithm>
#include <cmath>

namespace av::detail {

thread_local ExportStats* tStats = nullptr;

Time tbTime(int64_t v, AVRational tb) {
  if (tb.num == 1 && tb.den > 0) return Time(v, tb.den);
  return Time(v, 1).multiplyByRatio(tb.num, tb.den);
}

int64_t toTb(Time t, AVRational tb) {
  return Time(t.value(), t.timescale()).multiplyByRatio(tb.den, tb.num).convertScale(1).value();
}

Time scaleTime(Time x, Time num, Time den) {
  int32_t s = std::max(num.timescale(), den.timescale());
  int64_t n = num.convertScale(s).value(), d = den.convertScale(s).value();
  if (d == 0) return x;
  return x.multiplyByRatio(n, d);
}

Time mapToSource(const TrackSegment& seg, Time t) {
  return seg.source.start + scaleTime(t - seg.target.start, seg.source.duration, seg.target.duration);
}

std::vector<TrackSegment> clipSegments(const std::vector<TrackSegment>& segs, const TimeRange& range) {
  if (!range.isValid()) return segs;
  std::vector<TrackSegment> out;
  if (range.duration == Time::zero()) return out;
  for (const auto& s : segs) {
    TimeRange o = s.target.intersection(range);
    if (o.isEmpty()) continue;
    TrackSegment c = s;
    if (!s.empty) c.source = TimeRange::fromStartEnd(mapToSource(s, o.start), mapToSource(s, o.end()));
    c.target = TimeRange(o.start - range.start, o.duration);
    out.push_back(c);
  }
  return out;
}

Time segmentsEnd(const std::vector<TrackSegment>& segs) {
  Time e = Time::zero();
  for (auto& s : segs)
    if (!s.empty) e = max(e, s.target.end());
  return e;
}

core::Error failure(int code, std::string text) { return makeAVError(code, std::move(text)); }

int evenDown(double v) {
  int i = static_cast<int>(std::lround(v));
  i &= ~1;
  return std::max(i, 2);
}

RateBudget fileLengthBudget(int64_t limit, double seconds, size_t videoFrames, bool hasVideo, bool hasAudio, int audioRate) {
  RateBudget b;
  b.audio = audioRate;
  if (limit <= 0 || !(seconds > 0) || !std::isfinite(seconds)) return b;
  // The index takes up to about 16 bytes a sample (an AAC frame is 1024 samples at up to 48 kHz),
  // the header and container a fixed part; 5 % is kept aside for the encoders' own error.
  double samples = static_cast<double>(videoFrames) + (hasAudio ? seconds * 48000.0 / 1024.0 : 0);
  double avail = static_cast<double>(limit) * 0.95 - 4096.0 - 16.0 * samples;
  double total = avail * 8.0 / seconds;
  if (!hasVideo) {
    b.audio = static_cast<int>(std::min<double>(audioRate, total));
    b.fits = b.audio >= 16000;
    return b;
  }
  if (hasAudio) b.audio = static_cast<int>(std::clamp(total / 4.0, 16000.0, static_cast<double>(audioRate)));
  // The rate cap holds over any second, and the first second may fill the whole buffer: the file
  // then carries at most rate × (seconds + 1) bits of picture.
  double video = (total - b.audio) * seconds / (seconds + 1.0);
  b.video = static_cast<int64_t>(video);
  b.fits = video >= 10000;
  return b;
}

}  // namespace av::detail
