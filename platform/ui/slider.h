#pragma once
// UISlider: a float value clamped to [minimum, maximum], thumb and track images per state, and
// valueChanged actions when the user slides it (console/tests). Setting the value from code sends
// nothing, as on the platform. Main thread only.
#include <map>

#include "platform/ui/control.h"
#include "platform/ui/image.h"
// Kept here too for files that took the small controls from this header.
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/progress_view.h"
#include "platform/ui/switch.h"

namespace ui {

class Slider : public Control {
 public:
  using Control::Control;
  std::string className() const override { return "UISlider"; }

  float value() const { return value_; }
  void setValue(float value, bool animated = false);
  float minimumValue() const { return min_; }
  void setMinimumValue(float v);
  float maximumValue() const { return max_; }
  void setMaximumValue(float v);
  bool isContinuous = true;

  void setThumbImage(ImagePtr image, ControlState state) { thumbImages_[state] = std::move(image); }
  ImagePtr thumbImage(ControlState state) const;
  void setMinimumTrackImage(ImagePtr image, ControlState state) { minTrackImages_[state] = std::move(image); }
  void setMaximumTrackImage(ImagePtr image, ControlState state) { maxTrackImages_[state] = std::move(image); }
  std::optional<Color> minimumTrackTintColor;
  std::optional<Color> maximumTrackTintColor;
  std::optional<Color> thumbTintColor;

  // The user drags the thumb to `value` in `steps` moves: valueChanged after every move when
  // continuous, else once at the end.
  void slide(float value, int steps = 1);

 private:
  float value_ = 0;
  float min_ = 0;
  float max_ = 1;
  std::map<ControlState, ImagePtr> thumbImages_;
  std::map<ControlState, ImagePtr> minTrackImages_;
  std::map<ControlState, ImagePtr> maxTrackImages_;
};

}  // namespace ui
