/*
 * Keeps each composition track as a list of segments, each mapping a target (composition) time
 * range to a source time range, and edits that list in place. An edit that lands inside a segment
 * first calls splitAt so the edit point becomes a segment boundary. It then inserts, rescales or
 * erases whole segments, and moves later ones with shiftFrom or a direct shift. Empty segments are
 * gaps whose source mirrors their target, and the track ends where its last segment ends.
 * MutableComposition owns the tracks, gives out identifiers and reports its longest track as its
 * duration.
 */
#include "platform/av/mutable_composition.h"

#include <algorithm>

namespace av {
namespace {

// x × num / den for times, exact where the timescales allow.
Time scaleTime(Time x, Time num, Time den) {
  // Both ratio terms are converted to the finer of their two timescales so that their integer
  // values share a unit before x is multiplied by n/d.
  int32_t s = num.timescale() > den.timescale() ? num.timescale() : den.timescale();
  int64_t n = num.convertScale(s).value(), d = den.convertScale(s).value();
  // A zero-length denominator leaves x unscaled instead of dividing by zero.
  if (d == 0) return x;
  return x.multiplyByRatio(n, d);
}

// Linear map inside one segment, e.g. target [10,14) and source [0,8): t = 12 gives 0 + 2 × 8/4 =
// 4, so this segment plays its source at double speed.
Time mapToSource(const TrackSegment& seg, Time t) {
  return seg.source.start + scaleTime(t - seg.target.start, seg.source.duration, seg.target.duration);
}

TrackSegment gap(Time start, Time duration) {
  TrackSegment g;
  g.empty = true;
  g.target = TimeRange(start, duration);
  g.source = g.target;
  return g;
}

}  // namespace

// Only a t strictly inside a segment splits it, so a t on a boundary or past the end changes
// nothing. The first half keeps its slot and the second half goes right after it, which keeps the
// list in order.
void MutableCompositionTrack::splitAt(Time t) {
  for (size_t i = 0; i < segments_.size(); ++i) {
    TrackSegment& seg = segments_[i];
    if (t > seg.target.start && t < seg.target.end()) {
      TrackSegment second = seg;
      Time srcSplit = seg.empty ? t : mapToSource(seg, t);
      second.target = TimeRange::fromStartEnd(t, seg.target.end());
      second.source = TimeRange::fromStartEnd(srcSplit, seg.source.end());
      seg.target = TimeRange::fromStartEnd(seg.target.start, t);
      seg.source = TimeRange::fromStartEnd(seg.source.start, srcSplit);
      segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(i) + 1, second);
      return;
    }
  }
}

// Durations are unchanged, so after splitAt(from) this opens a hole of length `by` at `from`.
void MutableCompositionTrack::shiftFrom(Time from, Time by) {
  for (auto& seg : segments_)
    if (seg.target.start >= from) seg.target.start = seg.target.start + by;
}

std::optional<core::Error> MutableCompositionTrack::insertTimeRange(const TimeRange& range,
                                                                    const std::shared_ptr<AssetTrack>& track, Time at) {
  if (!track || track->mediaType() != mediaType_ || !range.isValid() || !at.isNumeric() || at < Time::zero())
    return makeAVError(kAVErrorInvalidSourceMedia, "The operation could not be completed");
  // A zero-length range succeeds without changing anything.
  if (range.duration == Time::zero()) return std::nullopt;
  Time end = timeRange().end();
  // Inserting past the end first fills the distance with a gap, so the segments stay contiguous
  // from zero.
  if (at > end) {
    segments_.push_back(gap(end, at - end));
  }
  // Appending (the common case, e.g. thousands of slices) touches nothing already placed.
  bool appending = at >= end;
  if (!appending) {
    splitAt(at);
    shiftFrom(at, range.duration);
  }

  std::vector<TrackSegment> added;
  Time cursor = range.start;
  // Each source segment contributes only its overlap with `range`, retimed so that range.start
  // lands at `at`. The cursor records how much of `range` is covered, so holes and the source
  // track's own gaps become gaps here.
  for (const TrackSegment& s : track->segments()) {
    TimeRange overlap = s.target.intersection(range);
    if (overlap.isEmpty() || s.empty) continue;
    if (overlap.start > cursor) added.push_back(gap(at + (cursor - range.start), overlap.start - cursor));
    TrackSegment seg = s;
    // Both ends go through the segment's own target-to-source mapping, so a segment the source
    // track plays scaled keeps its speed.
    Time srcStart = mapToSource(s, overlap.start);
    Time srcEnd = mapToSource(s, overlap.end());
    seg.source = TimeRange::fromStartEnd(srcStart, srcEnd);
    seg.target = TimeRange(at + (overlap.start - range.start), overlap.duration);
    added.push_back(seg);
    cursor = overlap.end();
  }
  // A tail of `range` beyond the source content becomes a gap, so the added segments always total
  // range.duration.
  if (cursor < range.end()) added.push_back(gap(at + (cursor - range.start), range.end() - cursor));

  // The first video track inserted sets the natural size, and later inserts keep it.
  if (sourceSize_ == Size{} && track->mediaType() == MediaType::Video) sourceSize_ = track->naturalSize();
  auto pos = appending ? segments_.end()
                      : std::find_if(segments_.begin(), segments_.end(),
                                     [&](const TrackSegment& s) { return s.target.start >= at + range.duration; });
  segments_.insert(pos, added.begin(), added.end());
  return std::nullopt;
}

// Example: range [2,4) with duration 4 turns a segment [3,4) into [4,6) and moves one starting at
// 5 to start at 7. Media sources keep their length, so they play slower, while gaps copy their new
// target into their source.
void MutableCompositionTrack::scaleTimeRange(const TimeRange& range, Time duration) {
  if (!range.isValid() || range.duration == Time::zero() || !duration.isNumeric() || duration <= Time::zero()) return;
  splitAt(range.start);
  splitAt(range.end());
  Time delta = duration - range.duration;
  for (auto& seg : segments_) {
    if (seg.target.start >= range.end()) {
      seg.target.start = seg.target.start + delta;
    } else if (seg.target.start >= range.start) {
      Time s = range.start + scaleTime(seg.target.start - range.start, duration, range.duration);
      Time e = range.start + scaleTime(seg.target.end() - range.start, duration, range.duration);
      seg.target = TimeRange::fromStartEnd(s, e);
      if (seg.empty) seg.source = seg.target;
    }
  }
}

void MutableCompositionTrack::removeTimeRange(const TimeRange& range) {
  if (!range.isValid() || range.duration == Time::zero()) return;
  splitAt(range.start);
  splitAt(range.end());
  // After splitting at both ends, the segments that start inside `range` are exactly the ones it
  // covers.
  std::erase_if(segments_, [&](const TrackSegment& s) { return s.target.start >= range.start && s.target.start < range.end(); });
  for (auto& seg : segments_)
    if (seg.target.start >= range.end()) seg.target.start = seg.target.start - range.duration;
}

void MutableCompositionTrack::insertEmptyTimeRange(const TimeRange& range) {
  if (!range.isValid() || range.duration == Time::zero()) return;
  splitAt(range.start);
  shiftFrom(range.start, range.duration);
  auto pos = std::find_if(segments_.begin(), segments_.end(), [&](const TrackSegment& s) { return s.target.start >= range.end(); });
  segments_.insert(pos, gap(range.start, range.duration));
}

TimeRange MutableCompositionTrack::timeRange() const {
  // An empty track reports a zero-length range at zero, and otherwise the code relies on the last
  // segment ending latest.
  if (segments_.empty()) return TimeRange(Time::zero(), Time::zero());
  return TimeRange::fromStartEnd(Time::zero(), segments_.back().target.end());
}

Size MutableCompositionTrack::naturalSize() const { return sourceSize_; }

std::shared_ptr<MutableComposition> MutableComposition::make() {
  return std::shared_ptr<MutableComposition>(new MutableComposition());
}

std::shared_ptr<MutableCompositionTrack> MutableComposition::addMutableTrack(MediaType type, int32_t preferredTrackID) {
  int32_t id = preferredTrackID;
  // The composition picks one more than the largest existing identifier, which is 1 for the first
  // track.
  if (id == kInvalidTrackID) {
    id = 1;
    for (auto& t : tracks_) id = std::max(id, t->trackID() + 1);
  } else {
    for (auto& t : tracks_)
      if (t->trackID() == id) return nullptr;
  }
  auto track = std::shared_ptr<MutableCompositionTrack>(new MutableCompositionTrack());
  track->trackID_ = id;
  track->mediaType_ = type;
  tracks_.push_back(track);
  return track;
}

void MutableComposition::removeTrack(const std::shared_ptr<MutableCompositionTrack>& track) {
  std::erase(tracks_, track);
}

Time MutableComposition::duration() const {
  Time d = Time::zero();
  // The composition lasts as long as its longest track.
  for (auto& t : tracks_) d = max(d, t->timeRange().end());
  return d;
}

std::vector<std::shared_ptr<AssetTrack>> MutableComposition::tracks() const {
  return {tracks_.begin(), tracks_.end()};
}

}  // namespace av
