/*
 * Builds the video range slider and its start-time bubble. build stacks the parts in paint order:
 * the track, the selection wash, the borders, the handle pictures, the progress bar, the bubble,
 * and on top three clear ui::Slider bands whose value-changed actions call slideStart, slideEnd
 * and dragIndicator. The model is four seconds values: duration_, start_, end_ and progress_.
 * setVideoURL resets them, and the slide methods clamp them into order. syncHandles and placeParts
 * then push the values to the sliders and map them to x positions through positionOf. The delegate
 * is told only after a user move has been applied.
 */
#include "platform/components/video_range_slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/av/asset.h"
#include "platform/components/skeleton.h"

namespace components {
namespace {

// Rounds to whole seconds, with minutes not capped: 125.6 gives "02:06" and 3600 gives "60:00".
// Negative, zero, NaN and infinite values give "00:00".
std::string timeText(double seconds) {
  long total = std::isfinite(seconds) && seconds > 0 ? std::lround(seconds) : 0;
  char text[48];
  std::snprintf(text, sizeof text, "%02ld:%02ld", total / 60, total % 60);
  return text;
}

}  // namespace

std::shared_ptr<TimeView> TimeView::make() {
  auto view = std::make_shared<TimeView>(Key{});
  // A bubble's size from the start, so what is laid over it before the first layout has one too.
  view->setFrame({{0, 0}, {56, VideoRangeSlider::kBubbleHeight}});
  view->layer()->setCornerRadius(6);
  view->timeLabel_ = std::make_shared<ui::Label>();
  view->timeLabel_->setTextAlignment(ui::TextAlignment::Center);
  view->timeLabel_->setFont(ui::Font::systemFont(11));
  view->timeLabel_->setText("00:00");
  view->addSubview(view->timeLabel_);
  return view;
}

// Any skeleton placeholder fills the bubble; the label is inset by the margins, and its width
// never goes below 0.
void TimeView::layoutSubviews() {
  const ui::Rect b = bounds();
  for (const auto& sub : subviews())
    if (std::dynamic_pointer_cast<SkeletonView>(sub)) sub->setFrame(b);
  timeLabel_->setFrame({{marginLeft, 0}, {std::max(0.0, b.size.width - marginLeft - marginRight), b.size.height}});
}

// Any subview other than the label itself sends the label back to the top. The null check covers
// subviews added before make assigns the label.
void TimeView::didAddSubview(ui::View& subview) {
  if (timeLabel_ && &subview != timeLabel_.get()) bringSubviewToFront(timeLabel_);
}

// The parts exist only after build, and layout, the setters and the slide methods all use them.
std::shared_ptr<VideoRangeSlider> VideoRangeSlider::make(const ui::Rect& frame) {
  auto slider = std::make_shared<VideoRangeSlider>(Key{}, frame);
  slider->build();
  return slider;
}

void VideoRangeSlider::build() {
  // Each picture starts as a 1x1 fill of its colour and is added in call order, which decides what
  // paints over what.
  auto picture = [this](ui::Color colour) {
    auto view = std::make_shared<ui::ImageView>();
    view->setImage(ui::Image::filled(colour, {1, 1}));
    addSubview(view);
    return view;
  };
  track_ = std::make_shared<ui::View>();
  track_->setBackgroundColor(ui::Color::rgb255(58, 58, 60));
  track_->layer()->setCornerRadius(6);
  track_->setUserInteractionEnabled(false);
  addSubview(track_);
  selection_ = std::make_shared<ui::View>();
  selection_->setUserInteractionEnabled(false);
  addSubview(selection_);
  topBorder_ = picture(ui::Color::systemYellow());
  bottomBorder_ = picture(ui::Color::systemYellow());
  startPicture_ = picture(ui::Color::systemYellow());
  endPicture_ = picture(ui::Color::systemYellow());
  for (const auto& [handle, symbol] : {std::pair{startPicture_, "chevron.left"}, std::pair{endPicture_, "chevron.right"}}) {
    handle->layer()->setCornerRadius(4);
    handle->setClipsToBounds(true);
    // The chevron points out of the range: a glance tells the start from the end.
    auto chevron = std::make_shared<ui::ImageView>(ui::Image::systemName(symbol));
    chevron->setTintColor(ui::Color::white());
    chevron->setContentMode(ui::ContentMode::ScaleAspectFit);
    // Centred in the 48-point track: y = (48-14)/2 = 17, and 1 point in from each side of the
    // handle.
    chevron->setFrame({{1, (3 * kBandHeight - 14) / 2}, {kHandleWidth - 2, 14}});
    handle->addSubview(chevron);
  }
  progressPicture_ = picture(ui::Color::white());
  progressPicture_->layer()->setCornerRadius(2);
  progressPicture_->setClipsToBounds(true);

  startTimeView_ = TimeView::make();
  addSubview(startTimeView_);
  // Maximum 0 until syncHandles sets it to the movie's duration.
  auto makeHandle = [this](const char* name) {
    auto handle = std::make_shared<ui::Slider>();
    handle->setOutletName(name);
    handle->setMinimumValue(0);
    handle->setMaximumValue(0);
    // The slider only takes the finger; the control draws the handle.
    handle->minimumTrackTintColor = ui::Color::clear();
    handle->maximumTrackTintColor = ui::Color::clear();
    // A clear 1x1 thumb leaves nothing of the slider visible.
    handle->setThumbImage(ui::Image::filled(ui::Color::clear(), {1, 1}), ui::ControlStates::kNormal);
    addSubview(handle);
    return handle;
  };
  startHandle_ = makeHandle("slider_start");
  progressHandle_ = makeHandle("slider_progress");
  endHandle_ = makeHandle("slider_end");
  // The handles' targets are this slider; a raw capture is safe because the handles are ours.
  startHandle_->addAction([this](ui::Control&) { slideStart(startHandle_->value()); }, ui::ControlEvent::kValueChanged,
                          "startChanged");
  endHandle_->addAction([this](ui::Control&) { slideEnd(endHandle_->value()); }, ui::ControlEvent::kValueChanged,
                        "endChanged");
  progressHandle_->addAction([this](ui::Control&) { dragIndicator(progressHandle_->value()); },
                             ui::ControlEvent::kValueChanged, "indicatorDragged");
}

// A null image is stored, but the picture view keeps whatever image it had.
void VideoRangeSlider::setStartIndicatorImage(ui::ImagePtr image) {
  startIndicatorImage_ = std::move(image);
  if (startIndicatorImage_) startPicture_->setImage(startIndicatorImage_);
}

void VideoRangeSlider::setEndIndicatorImage(ui::ImagePtr image) {
  endIndicatorImage_ = std::move(image);
  if (endIndicatorImage_) endPicture_->setImage(endIndicatorImage_);
}

void VideoRangeSlider::setBorderImage(ui::ImagePtr image) {
  borderImage_ = std::move(image);
  if (!borderImage_) return;
  topBorder_->setImage(borderImage_);
  bottomBorder_->setImage(borderImage_);
  // The range between the borders takes a light wash of their colour.
  const auto& px = borderImage_->pixels();
  if (!px.empty()) {
    const uint8_t* c = px.at(0, 0);
    selection_->setBackgroundColor(ui::Color::rgb255(c[0], c[1], c[2], 0.25 * c[3] / 255.0));
  }
}

void VideoRangeSlider::setProgressIndicatorImage(ui::ImagePtr image) {
  progressIndicatorImage_ = std::move(image);
  if (progressIndicatorImage_) progressPicture_->setImage(progressIndicatorImage_);
}

// Handle centres run from half a handle in to half a handle from the right edge. Example: width
// 216 and duration 60 give a span of 200, so 15 seconds maps to 8+50 = 58. Any time maps to 8 when
// the duration is 0.
double VideoRangeSlider::positionOf(double seconds) const {
  const double span = std::max(0.0, bounds().size.width - kHandleWidth);
  const double fraction = duration_ > 0 ? std::clamp(seconds / duration_, 0.0, 1.0) : 0;
  return kHandleWidth / 2 + span * fraction;
}

void VideoRangeSlider::layoutSubviews() {
  // Bands run 26–42 (start), 42–58 (indicator) and 58–74 (end), and the track covers all three.
  const double w = bounds().size.width;
  // One band per slider over the track: start on top, the indicator in the middle, end below.
  startHandle_->setFrame({{0, kTrackTop}, {w, kBandHeight}});
  progressHandle_->setFrame({{0, kTrackTop + kBandHeight}, {w, kBandHeight}});
  endHandle_->setFrame({{0, kTrackTop + 2 * kBandHeight}, {w, kBandHeight}});
  track_->setFrame({{0, kTrackTop}, {w, 3 * kBandHeight}});
  placeParts();
}

// The selection and the borders span the two handle centres and collapse to width 0 if end lies
// left of start. The progress bar is 4 wide and sticks out 3 points above and below the track.
void VideoRangeSlider::placeParts() {
  const double w = bounds().size.width;
  const double trackHeight = 3 * kBandHeight;
  const double half = kHandleWidth / 2;
  const double startX = positionOf(start_);
  const double endX = positionOf(end_);
  constexpr double kBorder = 3;
  selection_->setFrame({{startX, kTrackTop}, {std::max(0.0, endX - startX), trackHeight}});
  topBorder_->setFrame({{startX, kTrackTop}, {std::max(0.0, endX - startX), kBorder}});
  bottomBorder_->setFrame({{startX, kTrackTop + trackHeight - kBorder}, {std::max(0.0, endX - startX), kBorder}});
  startPicture_->setFrame({{startX - half, kTrackTop}, {kHandleWidth, trackHeight}});
  endPicture_->setFrame({{endX - half, kTrackTop}, {kHandleWidth, trackHeight}});
  const double progressX = positionOf(progress_);
  progressPicture_->setFrame({{progressX - 2, kTrackTop - 3}, {4, trackHeight + 6}});
  // The bubble stands over the start handle, inside the control.
  const double bubbleWidth = startTimeView_->frame().size.width;
  // Example: width 216, bubble 56 and startX 8 give 8-28 = -20, clamped to 0. The std::max keeps
  // the upper bound at least 0 when the view is narrower than the bubble.
  const double bubbleX = std::clamp(startX - bubbleWidth / 2, 0.0, std::max(0.0, w - bubbleWidth));
  startTimeView_->setFrame({{bubbleX, 0}, {bubbleWidth, kBubbleHeight}});
}

// Reads the duration at once, with no delegate call; a non-finite or non-positive duration becomes
// 0, so every value becomes 0 too.
void VideoRangeSlider::setVideoURL(const foundation::URL& url) {
  url_ = url;
  auto asset = av::URLAsset::make(url);
  const double d = asset->duration().seconds();
  duration_ = std::isfinite(d) && d > 0 ? d : 0;
  start_ = 0;
  end_ = duration_;
  progress_ = 0;
  syncHandles();
}

// For a movie shorter than 0.1 s, the whole movie is the least range: a duration of 0.05 gives
// 0.05.
double VideoRangeSlider::minimumRange() const { return std::min(kMinimumRange, duration_); }

// Pushes the model to the three sliders and to the bubble text, then re-places the parts.
void VideoRangeSlider::syncHandles() {
  for (const auto& h : {startHandle_, endHandle_, progressHandle_}) h->setMaximumValue(static_cast<float>(duration_));
  startHandle_->setValue(static_cast<float>(start_));
  endHandle_->setValue(static_cast<float>(end_));
  progressHandle_->setValue(static_cast<float>(progress_));
  startTimeView_->timeLabel()->setText(timeText(start_));
  placeParts();
}

// Clamped to the whole movie, not to the chosen range as dragIndicator is; the delegate is not
// told.
void VideoRangeSlider::updateProgressIndicator(double seconds) {
  if (!std::isfinite(seconds)) return;
  progress_ = std::clamp(seconds, 0.0, duration_);
  progressHandle_->setValue(static_cast<float>(progress_));
  placeParts();
}

void VideoRangeSlider::slideStart(double seconds) {
  if (!std::isfinite(seconds)) return;
  // Start stays at least minimumRange below end. Example: end 30 and a request of 35 give 29.9.
  // The outer max keeps the bound at 0 when end is below the minimum range.
  start_ = std::clamp(seconds, 0.0, std::max(0.0, end_ - minimumRange()));
  syncHandles();
  if (auto d = delegate_.lock()) d->didChangeValue(*this, start_, end_);
}

void VideoRangeSlider::slideEnd(double seconds) {
  if (!std::isfinite(seconds)) return;
  // End stays at least minimumRange above start. Example: start 10 and a request of 5 give 10.1.
  // The min keeps the lower bound within the movie: start 59.95 in a 60 s movie gives 60.
  end_ = std::clamp(seconds, std::min(duration_, start_ + minimumRange()), duration_);
  syncHandles();
  if (auto d = delegate_.lock()) d->didChangeValue(*this, start_, end_);
}

void VideoRangeSlider::dragIndicator(double seconds) {
  if (!std::isfinite(seconds)) return;
  // The indicator cannot be dragged outside the chosen range, which the slide methods keep with
  // start_ at or before end_.
  progress_ = std::clamp(seconds, start_, end_);
  progressHandle_->setValue(static_cast<float>(progress_));
  // Start and end are unchanged, so only the indicator slider and the parts are updated, not the
  // bubble.
  placeParts();
  if (auto d = delegate_.lock()) d->indicatorDidChangePosition(*this, progress_);
}

}  // namespace components
