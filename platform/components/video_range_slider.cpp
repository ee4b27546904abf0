#include "platform/components/video_range_slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/av/asset.h"

namespace components {
namespace {

std::string timeText(double seconds) {
  long total = std::isfinite(seconds) && seconds > 0 ? std::lround(seconds) : 0;
  char text[48];
  std::snprintf(text, sizeof text, "%02ld:%02ld", total / 60, total % 60);
  return text;
}

}  // namespace

std::shared_ptr<TimeView> TimeView::make() {
  auto view = std::make_shared<TimeView>(Key{});
  view->timeLabel_ = std::make_shared<ui::Label>();
  view->timeLabel_->setTextAlignment(ui::TextAlignment::Center);
  view->timeLabel_->setFont(ui::Font::systemFont(11));
  view->timeLabel_->setText("00:00");
  view->addSubview(view->timeLabel_);
  return view;
}

void TimeView::layoutSubviews() {
  const ui::Rect b = bounds();
  timeLabel_->setFrame({{marginLeft, 0}, {std::max(0.0, b.size.width - marginLeft - marginRight), b.size.height}});
}

std::shared_ptr<VideoRangeSlider> VideoRangeSlider::make(const ui::Rect& frame) {
  auto slider = std::make_shared<VideoRangeSlider>(Key{}, frame);
  slider->build();
  return slider;
}

void VideoRangeSlider::build() {
  startTimeView_ = TimeView::make();
  addSubview(startTimeView_);
  auto makeHandle = [this](const char* name) {
    auto handle = std::make_shared<ui::Slider>();
    handle->setOutletName(name);
    handle->setMinimumValue(0);
    handle->setMaximumValue(0);
    addSubview(handle);
    return handle;
  };
  startHandle_ = makeHandle("slider_start");
  endHandle_ = makeHandle("slider_end");
  progressHandle_ = makeHandle("slider_progress");
  // The handles' targets are this slider; a raw capture is safe because the handles are ours.
  startHandle_->addAction([this](ui::Control&) { slideStart(startHandle_->value()); }, ui::ControlEvent::kValueChanged,
                          "startChanged");
  endHandle_->addAction([this](ui::Control&) { slideEnd(endHandle_->value()); }, ui::ControlEvent::kValueChanged,
                        "endChanged");
  progressHandle_->addAction([this](ui::Control&) { dragIndicator(progressHandle_->value()); },
                             ui::ControlEvent::kValueChanged, "indicatorDragged");
}

void VideoRangeSlider::layoutSubviews() {
  const ui::Rect b = bounds();
  const double w = b.size.width;
  startTimeView_->setFrame({{0, 0}, {60, 20}});
  startHandle_->setFrame({{0, 20}, {w, 20}});
  endHandle_->setFrame({{0, 40}, {w, 20}});
  progressHandle_->setFrame({{0, 60}, {w, std::max(0.0, b.size.height - 60)}});
}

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

double VideoRangeSlider::minimumRange() const { return std::min(kMinimumRange, duration_); }

void VideoRangeSlider::syncHandles() {
  for (const auto& h : {startHandle_, endHandle_, progressHandle_}) h->setMaximumValue(static_cast<float>(duration_));
  startHandle_->setValue(static_cast<float>(start_));
  endHandle_->setValue(static_cast<float>(end_));
  progressHandle_->setValue(static_cast<float>(progress_));
  startTimeView_->timeLabel()->setText(timeText(start_));
}

void VideoRangeSlider::updateProgressIndicator(double seconds) {
  if (!std::isfinite(seconds)) return;
  progress_ = std::clamp(seconds, 0.0, duration_);
  progressHandle_->setValue(static_cast<float>(progress_));
}

void VideoRangeSlider::slideStart(double seconds) {
  if (!std::isfinite(seconds)) return;
  start_ = std::clamp(seconds, 0.0, std::max(0.0, end_ - minimumRange()));
  syncHandles();
  if (auto d = delegate_.lock()) d->didChangeValue(*this, start_, end_);
}

void VideoRangeSlider::slideEnd(double seconds) {
  if (!std::isfinite(seconds)) return;
  end_ = std::clamp(seconds, std::min(duration_, start_ + minimumRange()), duration_);
  syncHandles();
  if (auto d = delegate_.lock()) d->didChangeValue(*this, start_, end_);
}

void VideoRangeSlider::dragIndicator(double seconds) {
  if (!std::isfinite(seconds)) return;
  progress_ = std::clamp(seconds, start_, end_);
  progressHandle_->setValue(static_cast<float>(progress_));
  if (auto d = delegate_.lock()) d->indicatorDidChangePosition(*this, progress_);
}

}  // namespace components
