/*
 * Builds the reverse tool's composition from the source's first video track and, if there is one,
 * its first audio track, which is inserted forwards over the source's whole duration.
 */
#include "platform/av/testing/compositions.h"

namespace testing {

std::shared_ptr<av::MutableComposition> reversedComposition(const std::shared_ptr<av::Asset>& src, bool keepOrientation) {
  using av::MediaType;
  using av::Time;
  using av::TimeRange;
  auto comp = av::MutableComposition::make();
  auto video = src->tracks(MediaType::Video).front();
  auto track = comp->addMutableTrack(MediaType::Video);
  // Slices run back from the end of the picture's own range, on its frame boundaries.
  const TimeRange r = video->timeRange();
  const Time e = r.end(), d = r.duration, s(1, 30);
  Time t = Time::zero(), b = e - s;
  // For a picture range of 0 to 1 s, the first slice starts at 29/30 s and is placed at 0, and the
  // next starts at 28/30 s and is placed at 1/30 s. The loop stops once the slices fill the
  // duration (30 here) or the next start falls before the range.
  while (b >= r.start) {
    track->insertTimeRange(TimeRange(b, s), video, t);
    t += s;
    if (t >= d) break;
    b = e - t - s;
  }
  if (keepOrientation) track->setPreferredTransform(video->preferredTransform());
  auto audio = src->tracks(MediaType::Audio);
  if (!audio.empty()) {
    auto at = comp->addMutableTrack(MediaType::Audio);
    at->insertTimeRange(TimeRange(Time::zero(), src->duration()), audio.front(), Time::zero());
  }
  return comp;
}

}  // namespace testing
