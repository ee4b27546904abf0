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

}  // namespace av::detail
