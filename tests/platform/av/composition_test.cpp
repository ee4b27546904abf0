/*
 * Tests how mutable composition tracks place source ranges on their timeline. Insertion splits the
 * piece it lands in and pushes later pieces back, and scaling and removal reshape the timeline.
 * Wrong inputs are refused, ranges past the source's end leave gaps, and track identifiers are
 * handed out in turn. A separate test checks how a layer instruction holds, ramps and switches
 * transforms over time.
 */
#include "platform/av/mutable_composition.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/av/video_composition.h"
#include "tests/platform/av/av_test_util.h"

namespace {

using av::MediaType;
using av::Time;
using av::TimeRange;

// Each test gets a fresh two-second source with one video and one audio track; video_ is its first
// video track.
class CompositionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ClipSpec spec;
    spec.seconds = 2;
    spec.audio = true;
    source_ = av::URLAsset::make(avtest::makeClipIn(env, "src.mp4", spec));
    video_ = source_->tracks(MediaType::Video).front();
  }
  testing::TaskEnvironment env;
  std::shared_ptr<av::URLAsset> source_;
  std::shared_ptr<av::AssetTrack> video_;
};

TEST_F(CompositionTest, InsertedRangesKeepTheirSourceAndMoveLaterContent) {
  auto comp = av::MutableComposition::make();
  auto track = comp->addMutableTrack(MediaType::Video);
  ASSERT_TRUE(track);
  EXPECT_EQ(track->trackID(), 1);
  // Insertion returns an error value that is empty on success; here source [0 s, 1 s) lands at 0
  // s.
  ASSERT_FALSE(track->insertTimeRange(TimeRange(Time(0, 1), Time(1, 1)), video_, Time::zero()));
  // Half a second from 1.5 s inserted at 0.5 s splits the first piece and pushes its rest back.
  ASSERT_FALSE(track->insertTimeRange(TimeRange(Time(3, 2), Time(1, 2)), video_, Time(1, 2)));
  // Segments come in timeline order: source [0, 0.5) at 0 s, source [1.5, 2) at 0.5 s, then the
  // pushed-back [0.5, 1) at 1 s, making 1.5 s in all.
  auto segs = track->segments();
  ASSERT_EQ(segs.size(), 3u);
  EXPECT_EQ(segs[0].source, TimeRange(Time(0, 1), Time(1, 2)));
  EXPECT_EQ(segs[1].source, TimeRange(Time(3, 2), Time(1, 2)));
  EXPECT_EQ(segs[1].target.start, Time(1, 2));
  EXPECT_EQ(segs[2].source, TimeRange(Time(1, 2), Time(1, 2)));
  EXPECT_EQ(segs[2].target.start, Time(1, 1));
  EXPECT_EQ(comp->duration(), Time(3, 2));
  EXPECT_EQ(track->naturalSize(), video_->naturalSize());
}

TEST_F(CompositionTest, ScaleAndRemoveMoveTheTimeLine) {
  auto comp = av::MutableComposition::make();
  auto track = comp->addMutableTrack(MediaType::Video);
  ASSERT_FALSE(track->insertTimeRange(TimeRange(Time::zero(), Time(2, 1)), video_, Time::zero()));
  // Stretches the whole 2 s piece to 10 s of output without changing how much source it covers.
  track->scaleTimeRange(TimeRange(Time::zero(), Time(2, 1)), Time(10, 1));  // speed 0.2
  EXPECT_EQ(comp->duration(), Time(10, 1));
  EXPECT_EQ(track->segments().front().source.duration, Time(2, 1));
  // Removes output from 1 s to 5 s, which leaves 10 − 4 = 6 s in two segments.
  track->removeTimeRange(TimeRange(Time(1, 1), Time(4, 1)));
  auto segs = track->segments();
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_EQ(comp->duration(), Time(6, 1));
  // 1 s of output at speed 0.2 is 0.2 s of source; the cut resumes at 5 s of output = 1 s of source.
  EXPECT_EQ(segs[0].source.end(), Time(1, 5));
  EXPECT_EQ(segs[1].source.start, Time(1, 1));
  EXPECT_EQ(segs[1].target.start, Time(1, 1));
}

TEST_F(CompositionTest, RefusesWrongInputsAndLeavesGapsOutsideTheSource) {
  auto comp = av::MutableComposition::make();
  auto track = comp->addMutableTrack(MediaType::Video);
  auto audio = source_->tracks(MediaType::Audio).front();
  // Putting an audio track into a video track, passing a null track, and giving a negative
  // duration are each refused with an error and change nothing.
  EXPECT_TRUE(track->insertTimeRange(TimeRange(Time::zero(), Time(1, 1)), audio, Time::zero()));
  EXPECT_TRUE(track->insertTimeRange(TimeRange(Time::zero(), Time(1, 1)), nullptr, Time::zero()));
  EXPECT_TRUE(track->insertTimeRange(TimeRange(Time::zero(), Time(-1, 1)), video_, Time::zero()));
  EXPECT_TRUE(track->segments().empty());
  // A range past the source's end plays as a gap for the missing part.
  ASSERT_FALSE(track->insertTimeRange(TimeRange(Time(3, 2), Time(1, 1)), video_, Time::zero()));
  // Source [1.5 s, 2.5 s) of a 2 s clip gives 0.5 s of picture and then a 0.5 s empty segment, so
  // the composition still lasts 1 s.
  auto segs = track->segments();
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_FALSE(segs[0].empty);
  EXPECT_TRUE(segs[1].empty);
  EXPECT_EQ(comp->duration(), Time(1, 1));
  EXPECT_FALSE(comp->addMutableTrack(MediaType::Audio, 1));  // identifier taken
  // Letting the composition choose gives 2, the next free identifier after the video track's 1.
  EXPECT_EQ(comp->addMutableTrack(MediaType::Audio)->trackID(), 2);
}

}  // namespace

// The ramp goes from identity to a 10-unit shift over the range that starts at 1 s and lasts 2 s.
// So tx is 0 up to 1 s, 5 halfway at 2 s and 10 at 3 s, and it stays at 10 until the transform set
// at 5 s takes over.
TEST(VideoCompositionTest, LayerTransformsHoldAndRamp) {
  av::VideoCompositionLayerInstruction li;
  EXPECT_TRUE(li.transformAt(av::Time(1, 1)).isIdentity()) << "no transform set";
  auto shift = av::AffineTransform::translation(10, 0);
  auto turn = av::AffineTransform::rotation(M_PI / 2);
  li.setTransformRamp(av::AffineTransform::identity(), shift, av::TimeRange(av::Time(1, 1), av::Time(2, 1)));
  li.setTransform(turn, av::Time(5, 1));
  EXPECT_TRUE(li.hasRamp());
  struct Case {
    av::Time t;
    double tx;
  } cases[] = {{av::Time(0, 1), 0}, {av::Time(1, 1), 0}, {av::Time(2, 1), 5}, {av::Time(3, 1), 10}, {av::Time(4, 1), 10}};
  for (auto& c : cases) EXPECT_DOUBLE_EQ(li.transformAt(c.t).tx, c.tx) << c.t.seconds();
  EXPECT_EQ(li.transformAt(av::Time(6, 1)), turn) << "a set transform ends the held ramp value";
  // A layer that has only a set transform has no ramp, and its first value also applies before the
  // time it was set.
  av::VideoCompositionLayerInstruction still;
  still.setTransform(shift, av::Time(1, 1));
  EXPECT_FALSE(still.hasRamp());
  EXPECT_EQ(still.transformAt(av::Time::zero()), shift) << "before the first change, its start holds";
}
