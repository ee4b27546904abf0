#include "platform/components/video_range_slider.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/av/testing/clip_maker.h"
#include "platform/testing/task_environment.h"

namespace {

struct Recorder : components::VideoRangeSliderDelegate {
  std::vector<std::pair<double, double>> ranges;
  std::vector<double> positions;
  void didChangeValue(components::VideoRangeSlider&, double s, double e) override { ranges.emplace_back(s, e); }
  void indicatorDidChangePosition(components::VideoRangeSlider&, double p) override { positions.push_back(p); }
};

class VideoRangeSliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clip_ = env.home().path() / "two.mp4";
    testing::ClipSpec settings;
    settings.seconds = 2;
    ASSERT_FALSE(testing::makeClip(clip_, settings));
    slider_->setDelegate(delegate_);
  }

  testing::TaskEnvironment env;
  std::filesystem::path clip_;
  std::shared_ptr<Recorder> delegate_ = std::make_shared<Recorder>();
  std::shared_ptr<components::VideoRangeSlider> slider_ =
      components::VideoRangeSlider::make(ui::Rect{{0, 0}, {350, 80}});
};

TEST_F(VideoRangeSliderTest, AMovieGivesTheWholeRangeAndUserMovesAreKeptInOrder) {
  slider_->setVideoURL(foundation::URL::fileURL(clip_));
  EXPECT_NEAR(slider_->duration(), 2.0, 0.01);
  EXPECT_EQ(slider_->startTime(), 0);
  EXPECT_EQ(slider_->endTime(), slider_->duration());
  EXPECT_TRUE(delegate_->ranges.empty());

  // The console slides the named handles.
  slider_->startHandle()->slide(0.5f);
  slider_->endHandle()->slide(1.5f);
  slider_->slideStart(1.9);  // past the end: stops short of it
  slider_->slideEnd(-3);     // before the start: stops past it
  ASSERT_EQ(delegate_->ranges.size(), 4u);
  EXPECT_DOUBLE_EQ(delegate_->ranges[0].first, 0.5);
  EXPECT_DOUBLE_EQ(delegate_->ranges[1].second, 1.5);
  EXPECT_DOUBLE_EQ(delegate_->ranges[2].first, 1.5 - components::VideoRangeSlider::kMinimumRange);
  EXPECT_DOUBLE_EQ(delegate_->ranges[3].second, 1.5);
  EXPECT_EQ(slider_->startHandle()->outletName(), "slider_start");
}

TEST_F(VideoRangeSliderTest, TheScreenMovesTheIndicatorSilentlyTheUserIsReported) {
  slider_->setVideoURL(foundation::URL::fileURL(clip_));
  slider_->updateProgressIndicator(1.25);
  EXPECT_DOUBLE_EQ(slider_->progressPosition(), 1.25);
  EXPECT_DOUBLE_EQ(slider_->progressHandle()->value(), 1.25f);
  slider_->updateProgressIndicator(99);
  EXPECT_DOUBLE_EQ(slider_->progressPosition(), slider_->duration());
  EXPECT_TRUE(delegate_->positions.empty());

  slider_->progressHandle()->slide(0.75f);
  ASSERT_EQ(delegate_->positions.size(), 1u);
  EXPECT_DOUBLE_EQ(delegate_->positions[0], 0.75);
}

TEST_F(VideoRangeSliderTest, AnUnreadableFileGivesAnEmptyRange) {
  auto junk = env.home().path() / "junk.mp4";
  std::ofstream(junk) << "not a movie";
  slider_->setVideoURL(foundation::URL::fileURL(junk));
  EXPECT_EQ(slider_->duration(), 0);
  EXPECT_EQ(slider_->endTime(), 0);
  slider_->slideEnd(1);
  ASSERT_EQ(delegate_->ranges.size(), 1u);
  EXPECT_EQ(delegate_->ranges[0], std::make_pair(0.0, 0.0));
}

}  // namespace
