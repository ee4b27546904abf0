#pragma once
// The video range slider: given a movie's address it lets the user pick a start and an end time
// with two handles, shows a progress indicator that the screen moves to the play time, and
// reports the chosen range and the indicator's position (seconds) through its delegate.
// It is drawn as one control: a track with the chosen range framed by the border image between
// the start and end handles (their images, with a chevron pointing outwards), the indicator (its
// image) as a bar across the track, and the bubble with the start time above the start handle.
// Over the track lie three clear sliders named "slider_start", "slider_end" and
// "slider_progress", one band each, that take the finger (and the console's `slide`).
// Main thread only.
#include <memory>
#include <optional>

#include "platform/foundation/url.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "platform/ui/view.h"

namespace components {

class VideoRangeSlider;

class VideoRangeSliderDelegate {
 public:
  virtual ~VideoRangeSliderDelegate() = default;
  // The user moved a handle.
  virtual void didChangeValue(VideoRangeSlider& slider, double startTime, double endTime) = 0;
  // The user dragged the progress indicator.
  virtual void indicatorDidChangePosition(VideoRangeSlider& slider, double position) = 0;
};

// The bubble above the start handle that shows its time.
class TimeView : public ui::View {
  struct Key {};

 public:
  static std::shared_ptr<TimeView> make();
  explicit TimeView(Key) {}
  std::string className() const override { return "TimeView"; }
  // Room between the label and the bubble's edges (points).
  double marginLeft = 5;
  double marginRight = 5;
  std::shared_ptr<ui::Label> timeLabel() const { return timeLabel_; }
  void layoutSubviews() override;
  // A placeholder laid over the bubble goes under its time, so the time still reads on it.
  void didAddSubview(ui::View& subview) override;

 private:
  std::shared_ptr<ui::Label> timeLabel_;
};

class VideoRangeSlider : public ui::View {
  struct Key {};

 public:
  // The least the range may hold (seconds), unless the movie is shorter.
  static constexpr double kMinimumRange = 0.1;

  static std::shared_ptr<VideoRangeSlider> make(const ui::Rect& frame = {});
  VideoRangeSlider(Key, const ui::Rect& frame) : ui::View(frame) {}
  std::string className() const override { return "VideoRangeSlider"; }

  void setDelegate(std::weak_ptr<VideoRangeSliderDelegate> delegate) { delegate_ = std::move(delegate); }

  // Reads the movie's duration; the range becomes the whole movie and the indicator goes to 0.
  // A file that cannot be read gives a duration of 0.
  void setVideoURL(const foundation::URL& url);
  const std::optional<foundation::URL>& videoURL() const { return url_; }

  double duration() const { return duration_; }
  double startTime() const { return start_; }
  double endTime() const { return end_; }
  double progressPosition() const { return progress_; }

  // Moves the indicator (no delegate call), kept inside the movie.
  void updateProgressIndicator(double seconds);

  std::shared_ptr<TimeView> startTimeView() const { return startTimeView_; }

  // The pictures of the parts; without one a part takes its default colour.
  void setStartIndicatorImage(ui::ImagePtr image);
  void setEndIndicatorImage(ui::ImagePtr image);
  void setBorderImage(ui::ImagePtr image);
  void setProgressIndicatorImage(ui::ImagePtr image);
  const ui::ImagePtr& startIndicatorImage() const { return startIndicatorImage_; }
  const ui::ImagePtr& endIndicatorImage() const { return endIndicatorImage_; }
  const ui::ImagePtr& borderImage() const { return borderImage_; }
  const ui::ImagePtr& progressIndicatorImage() const { return progressIndicatorImage_; }

  // The user's moves (also what the handle sliders send): the values are kept in order and
  // inside the movie, then the delegate is told.
  void slideStart(double seconds);
  void slideEnd(double seconds);
  void dragIndicator(double seconds);

  std::shared_ptr<ui::Slider> startHandle() const { return startHandle_; }
  std::shared_ptr<ui::Slider> endHandle() const { return endHandle_; }
  std::shared_ptr<ui::Slider> progressHandle() const { return progressHandle_; }

  void layoutSubviews() override;

  // Where a time lies along the track, in this view's coordinates.
  double positionOf(double seconds) const;

  // Heights of the parts, top to bottom.
  static constexpr double kBubbleHeight = 22;
  static constexpr double kTrackTop = 26;
  static constexpr double kBandHeight = 16;  // one slider band; the track holds three
  static constexpr double kHandleWidth = 16;

 private:
  void build();
  void syncHandles();
  void placeParts();
  double minimumRange() const;

  std::weak_ptr<VideoRangeSliderDelegate> delegate_;
  std::optional<foundation::URL> url_;
  double duration_ = 0;
  double start_ = 0;
  double end_ = 0;
  double progress_ = 0;
  std::shared_ptr<TimeView> startTimeView_;
  std::shared_ptr<ui::Slider> startHandle_;
  std::shared_ptr<ui::Slider> endHandle_;
  std::shared_ptr<ui::Slider> progressHandle_;
  std::shared_ptr<ui::View> track_;
  std::shared_ptr<ui::View> selection_;
  std::shared_ptr<ui::ImageView> topBorder_;
  std::shared_ptr<ui::ImageView> bottomBorder_;
  std::shared_ptr<ui::ImageView> startPicture_;
  std::shared_ptr<ui::ImageView> endPicture_;
  std::shared_ptr<ui::ImageView> progressPicture_;
  ui::ImagePtr startIndicatorImage_;
  ui::ImagePtr endIndicatorImage_;
  ui::ImagePtr borderImage_;
  ui::ImagePtr progressIndicatorImage_;
};

}  // namespace components
