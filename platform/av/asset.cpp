/*
 * Reads a media file's streams into tracks and a duration only once per asset. Every getter passes
 * through the same once_flag, so the first caller on any thread does the work, and later callers
 * see the kept result or error. Only video and audio streams become tracks, and attached cover
 * pictures are skipped. Each track is one segment that maps its range onto itself. Playability is
 * a second once-only probe that first requires readability.
 */
#include "platform/av/asset.h"

#include "platform/av/media_io.h"
#include "platform/core/dispatch.h"

namespace av {

core::Error makeAVError(int code, std::string description) {
  return core::Error{kAVErrorDomain, code, std::move(description)};
}

std::vector<TrackSegment> AssetTrack::segments() const {
  TrackSegment s;
  s.sourcePath = sourcePath_;
  s.sourceStreamIndex = streamIndex_;
  s.source = timeRange_;
  s.target = timeRange_;
  return {s};
}

std::vector<std::shared_ptr<AssetTrack>> Asset::tracks(MediaType type) const {
  std::vector<std::shared_ptr<AssetTrack>> out;
  for (auto& t : tracks())
    if (t->mediaType() == type) out.push_back(t);
  return out;
}

void Asset::loadValuesAsynchronously(std::function<void()> completion) {
  auto self = shared_from_this();
  // Capturing self keeps the asset alive until the block runs; calling duration there forces the
  // load, so completion sees loaded values.
  core::DispatchQueue::global()->async([self, completion = std::move(completion)] {
    (void)self->duration();
    if (completion) completion();
  });
}

std::shared_ptr<URLAsset> URLAsset::make(std::filesystem::path url) {
  return std::shared_ptr<URLAsset>(new URLAsset(std::move(url)));
}

namespace {

Time streamTime(int64_t v, AVRational tb) {
  // With a 1/N time base the value is already in 1/N seconds, e.g. 900 in 1/90000 becomes
  // Time(900, 90000); other bases scale the value by num/den.
  if (tb.num == 1 && tb.den > 0) return Time(v, tb.den);
  return Time(v, 1).multiplyByRatio(tb.num, tb.den);
}

}  // namespace

void URLAsset::load() const {
  std::call_once(loaded_, [this] {
    core::Error err;
    auto input = detail::openInput(url_, &err);
    if (!input) {
      error_ = err;
      return;
    }
    Time longest = Time::zero();
    for (unsigned i = 0; i < input->nb_streams; ++i) {
      AVStream* st = input->streams[i];
      auto type = st->codecpar->codec_type;
      if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
      if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
      auto track = std::shared_ptr<AssetTrack>(new AssetTrack());
      // Streams without a positive container id take their index plus one, so the first gets 1 and
      // none gets 0, the invalid track ID.
      track->trackID_ = st->id > 0 ? st->id : static_cast<int32_t>(i) + 1;
      track->mediaType_ = type == AVMEDIA_TYPE_VIDEO ? MediaType::Video : MediaType::Audio;
      // A missing or negative start becomes 0. A missing or non-positive stream duration falls
      // back to the file's duration in AV_TIME_BASE units, or to zero.
      int64_t start = st->start_time == AV_NOPTS_VALUE || st->start_time < 0 ? 0 : st->start_time;
      int64_t dur = st->duration;
      Time duration;
      if (dur == AV_NOPTS_VALUE || dur <= 0) {
        duration = input->duration > 0 ? Time(input->duration, AV_TIME_BASE) : Time::zero();
      } else {
        duration = streamTime(dur, st->time_base);
      }
      track->timeRange_ = TimeRange(streamTime(start, st->time_base), duration);
      if (track->mediaType_ == MediaType::Video) {
        track->naturalSize_ = Size{static_cast<double>(st->codecpar->width), static_cast<double>(st->codecpar->height)};
        track->preferredTransform_ = detail::displayMatrixTransform(st);
        if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
          track->nominalFrameRate_ = static_cast<float>(av_q2d(st->avg_frame_rate));
      }
      double rate = static_cast<double>(st->codecpar->bit_rate);
      if (rate <= 0 && duration.seconds() > 0) {
        // No rate in the header: sum the sample sizes of the index.
        int64_t bytes = 0;
        int n = avformat_index_get_entries_count(st);
        for (int k = 0; k < n; ++k) bytes += avformat_index_get_entry(st, k)->size;
        // E.g. 1,000,000 indexed bytes over 8 seconds gives 1,000,000 × 8 / 8 = 1,000,000 bits per
        // second.
        rate = static_cast<double>(bytes) * 8.0 / duration.seconds();
      }
      track->estimatedDataRate_ = static_cast<float>(rate);
      track->sourcePath_ = url_;
      track->streamIndex_ = static_cast<int>(i);
      longest = max(longest, track->timeRange_.end());
      tracks_.push_back(std::move(track));
    }
    // A file with no usable streams still reports the container's duration.
    if (tracks_.empty() && input->duration > 0) longest = Time(input->duration, AV_TIME_BASE);
    duration_ = longest;
  });
}

Time URLAsset::duration() const {
  load();
  return duration_;
}

std::vector<std::shared_ptr<AssetTrack>> URLAsset::tracks() const {
  load();
  return tracks_;
}

bool URLAsset::isReadable() const {
  load();
  return !error_.has_value();
}

bool URLAsset::isPlayable() const {
  std::call_once(probed_, [this] { playable_ = isReadable() && detail::probePlayableVideo(url_, nullptr); });
  return playable_;
}

std::optional<core::Error> URLAsset::loadError() const {
  load();
  return error_;
}

}  // namespace av
