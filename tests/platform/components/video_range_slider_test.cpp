/*
 * Checks the video range slider against a two-second generated clip. Loading a movie sets the
 * range to the whole duration without telling the delegate. User slides of the start, end and
 * progress handles are clamped and each reported once, while indicator moves from the screen are
 * silent, and an unreadable file gives a zero range. One test renders the slider dressed in
 * single-colour images as the trim screen dresses it. It reads pixels back to check the handles,
 * borders, tint, indicator and the start-time bubble with its placeholder.
 */
#include "platform/components/video_range_slider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "platform/av/testing/clip_maker.h"
#include "platform/components/skeleton.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/graphics_context.h"
#include "platform/ui/image_renderer.h"
#include "platform/ui/view_drawing.h"

namespace {

// Records every delegate callback in order, so the tests can check how many reports each move made
// and their values.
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
    // makeClip returns something false on success, so the test stops here if the clip could not be
    // written.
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
  // Each of the four slides is reported once. Sending the start to 1.9 with the end at 1.5 leaves
  // it at 1.5 − kMinimumRange. The end sent to −3 then stops kMinimumRange past that start, back
  // at 1.5.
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
  // A time past the end is clamped to the duration, and no move made from the screen reaches the
  // delegate.
  slider_->updateProgressIndicator(99);
  EXPECT_DOUBLE_EQ(slider_->progressPosition(), slider_->duration());
  EXPECT_TRUE(delegate_->positions.empty());

  slider_->progressHandle()->slide(0.75f);
  ASSERT_EQ(delegate_->positions.size(), 1u);
  EXPECT_DOUBLE_EQ(delegate_->positions[0], 0.75);
}

// Dressed as the trim screen dresses it, the range reads as one control: the accent handles and
// borders frame the chosen range, the white indicator crosses it, the grey bubble with the start
// time stands over the start handle, and the sliders that take the finger draw nothing.
TEST_F(VideoRangeSliderTest, TheRangeIsDrawnAsOneControlInTheImagesItIsGiven) {
  const ui::Color accent = ui::Color::rgb255(124, 77, 255);
  slider_->setStartIndicatorImage(ui::Image::filled(accent, {1, 1}));
  slider_->setEndIndicatorImage(ui::Image::filled(accent, {1, 1}));
  slider_->setBorderImage(ui::Image::filled(accent, {1, 1}));
  slider_->setProgressIndicatorImage(ui::Image::filled(ui::Color::white(), {1, 1}));
  auto bubble = slider_->startTimeView();
  components::setSkeletonable(*bubble, true);
  components::showSkeleton(*bubble, ui::Color::gray(), 0);
  bubble->timeLabel()->setTextColor(ui::Color::white());
  slider_->setVideoURL(foundation::URL::fileURL(clip_));
  slider_->slideStart(0.5);
  slider_->slideEnd(1.5);
  slider_->updateProgressIndicator(1.0);

  auto root = std::make_shared<ui::View>(ui::Rect{{0, 0}, {350, 80}});
  root->setBackgroundColor(ui::Color::black());
  root->addSubview(slider_);
  root->layoutIfNeeded();
  // The whole hierarchy is drawn into one image, and the checks below read its pixels.
  auto picture = ui::GraphicsImageRenderer(root->bounds()).image([&](ui::GraphicsContext&) {
    ui::drawHierarchy(*root, root->bounds());
  });
  // Coordinates are truncated to whole pixels; colours count as equal within 0.03 per channel.
  auto at = [&](double x, double y) { return picture->pixelColor(static_cast<int>(x), static_cast<int>(y)); };
  auto near = [](ui::Color a, ui::Color b) {
    return std::abs(a.r - b.r) < 0.03 && std::abs(a.g - b.g) < 0.03 && std::abs(a.b - b.b) < 0.03;
  };
  using S = components::VideoRangeSlider;
  // The track spans three bands from kTrackTop, so this is its vertical middle.
  const double middle = S::kTrackTop + 1.5 * S::kBandHeight;
  const double startX = slider_->positionOf(0.5), endX = slider_->positionOf(1.5);
  const double progressX = slider_->positionOf(1.0);
  // A point inside the range, four pixels right of halfway between the start handle and the
  // indicator.
  const double inRange = (startX + progressX) / 2 + 4;

  // The handles in the accent, each with a white chevron, and told apart: the two chevrons differ.
  EXPECT_TRUE(near(at(startX - 6, S::kTrackTop + 4), accent));
  EXPECT_TRUE(near(at(endX + 6, S::kTrackTop + 4), accent));
  // Marks the near-white pixels, every channel above 0.7, over the handle's width and the track's
  // full height, so the two chevrons can be compared shape for shape.
  auto chevron = [&](double centre) {
    std::vector<bool> mask;
    for (double x = centre - S::kHandleWidth / 2; x < centre + S::kHandleWidth / 2; ++x)
      for (double y = S::kTrackTop; y < S::kTrackTop + 3 * S::kBandHeight; ++y)
        mask.push_back(std::min({at(x, y).r, at(x, y).g, at(x, y).b}) > 0.7);
    return mask;
  };
  const auto startChevron = chevron(startX), endChevron = chevron(endX);
  EXPECT_GT(std::count(startChevron.begin(), startChevron.end(), true), 5) << "the start chevron";
  EXPECT_GT(std::count(endChevron.begin(), endChevron.end(), true), 5) << "the end chevron";
  EXPECT_NE(startChevron, endChevron) << "start and end look alike";
  // The range: accent borders, a light accent wash between them; the track outside stays dark.
  EXPECT_TRUE(near(at(inRange, S::kTrackTop + 1), accent));
  EXPECT_TRUE(near(at(inRange, S::kTrackTop + 3 * S::kBandHeight - 2), accent));
  const ui::Color wash = at(inRange, middle);
  // Inside the range blue must lead green by 0.1, as it does in the accent.
  EXPECT_GT(wash.b, wash.g + 0.1) << "the range is tinted";
  // Halfway to the start handle lies outside the range, where the dark track grey 58, 58, 60 must
  // show.
  EXPECT_TRUE(near(at(startX / 2 - 2, middle), ui::Color::rgb255(58, 58, 60))) << "outside the range";
  EXPECT_TRUE(near(at(startX / 2 - 2, S::kTrackTop + S::kBandHeight / 2), ui::Color::rgb255(58, 58, 60)))
      << "the start slider's band draws nothing";
  // The indicator, white across the track.
  EXPECT_TRUE(near(at(progressX, middle), ui::Color::white()));
  EXPECT_TRUE(near(at(progressX, S::kTrackTop + 2), ui::Color::white()));

  // The bubble: a grey placeholder as large as the bubble, over the start handle, its time on top.
  const ui::Rect b = bubble->frame();
  EXPECT_GT(b.size.width, 0);
  EXPECT_GT(b.size.height, 0);
  EXPECT_LE(b.minX(), startX);
  EXPECT_GE(b.maxX(), startX);
  auto placeholder = components::skeletonOf(*bubble);
  ASSERT_TRUE(placeholder);
  EXPECT_EQ(placeholder->frame(), bubble->bounds());
  int grey = 0, white = 0;
  // Counts grey placeholder pixels and bright text pixels over the whole bubble; more than half
  // must be grey and more than ten white.
  for (double x = b.minX(); x < b.maxX(); ++x)
    for (double y = b.minY(); y < b.maxY(); ++y) {
      grey += near(at(x, y), ui::Color::gray());
      white += at(x, y).r > 0.9 && at(x, y).g > 0.9;
    }
  EXPECT_GT(grey, b.size.width * b.size.height / 2) << "the placeholder shows";
  EXPECT_GT(white, 10) << "the start time reads on it";
}

TEST_F(VideoRangeSliderTest, AnUnreadableFileGivesAnEmptyRange) {
  auto junk = env.home().path() / "junk.mp4";
  std::ofstream(junk) << "not a movie";
  slider_->setVideoURL(foundation::URL::fileURL(junk));
  EXPECT_EQ(slider_->duration(), 0);
  EXPECT_EQ(slider_->endTime(), 0);
  // With no readable movie the duration is zero, so the end slide is clamped to (0, 0) and still
  // reported once.
  slider_->slideEnd(1);
  ASSERT_EQ(delegate_->ranges.size(), 1u);
  EXPECT_EQ(delegate_->ranges[0], std::make_pair(0.0, 0.0));
}

}  // namespace
