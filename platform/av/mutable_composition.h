#pragma once
// AVMutableComposition: tracks built from time ranges of other assets' tracks. Edited on one
// thread (the app's main queue); an export session copies what it needs when the export starts.
#include <memory>
#include <optional>
#include <vector>

#include "platform/av/asset.h"

namespace av {

class MutableCompositionTrack final : public AssetTrack {
 public:
  // Inserts `range` of `track` (in that track's time) at `at`; later content moves back. The
  // part of the range outside the source track becomes a gap. Fails on a null or other-type
  // track, or an invalid range or insertion time.
  std::optional<core::Error> insertTimeRange(const TimeRange& range, const std::shared_ptr<AssetTrack>& track, Time at);
  // Plays `range` of this track in `duration` (time scaling); later content moves accordingly.
  void scaleTimeRange(const TimeRange& range, Time duration);
  void removeTimeRange(const TimeRange& range);
  void insertEmptyTimeRange(const TimeRange& range);

  void setPreferredTransform(const AffineTransform& t) { preferredTransform_ = t; }

  TimeRange timeRange() const override;
  Size naturalSize() const override;
  std::vector<TrackSegment> segments() const override { return segments_; }

 private:
  friend class MutableComposition;
  MutableCompositionTrack() = default;
  // Splits the segment that spans `t` so that `t` falls on a boundary.
  void splitAt(Time t);
  void shiftFrom(Time from, Time by);

  std::vector<TrackSegment> segments_;
  Size sourceSize_;
};

class MutableComposition final : public Asset {
 public:
  static std::shared_ptr<MutableComposition> make();

  // addMutableTrack(withMediaType:preferredTrackID:); kInvalidTrackID lets the composition pick.
  // Nothing when the identifier is already taken.
  std::shared_ptr<MutableCompositionTrack> addMutableTrack(MediaType type, int32_t preferredTrackID = kInvalidTrackID);
  void removeTrack(const std::shared_ptr<MutableCompositionTrack>& track);
  std::vector<std::shared_ptr<MutableCompositionTrack>> mutableTracks() const { return tracks_; }

  Time duration() const override;
  std::vector<std::shared_ptr<AssetTrack>> tracks() const override;
  using Asset::tracks;

 private:
  MutableComposition() = default;
  std::vector<std::shared_ptr<MutableCompositionTrack>> tracks_;
};

}  // namespace av
