#include "platform/av/testing/compositions.h"

namespace testing {

std::shared_ptr<av::MutableComposition> reversedComposition(const std::shared_ptr<av::Asset>& src, bool keepOrientation) {
  using av::MediaType;
  using av::Time;
  using av::TimeRange;
  auto comp = av::MutableComposition::make();
  auto video = src->tracks(MediaType::Video).front();
  auto track = comp->addMutableTrack(MediaType::Video);
  const Time d = src->duration(), s(1, 30);
  Time t = Time::zero(), b = d - s;
  while (b >= Time::zero()) {
    track->insertTimeRange(TimeRange(b, b + s <= d ? s : d - b), video, t);
    t += s;
    if (t >= d) break;
    b = d - t - s;
  }
  if (keepOrientation) track->setPreferredTransform(video->preferredTransform());
  auto audio = src->tracks(MediaType::Audio);
  if (!audio.empty()) {
    auto at = comp->addMutableTrack(MediaType::Audio);
    at->insertTimeRange(TimeRange(Time::zero(), d), audio.front(), Time::zero());
  }
  return comp;
}

}  // namespace testing
