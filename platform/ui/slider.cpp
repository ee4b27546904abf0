/*
 * Keeps a slider's value clamped to its range and plays a user slide as touch-down, stepped value
 * updates with valueChanged actions, then touch-up-inside.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

namespace ui {

void Slider::setValue(float value, bool) {
  // std::clamp would return NaN unchanged, so NaN becomes the minimum first.
  if (std::isnan(value)) value = min_;
  value_ = std::clamp(value, min_, max_);
}

void Slider::setMinimumValue(float v) {
  min_ = v;
  // The maximum follows a minimum raised past it, so clamp always gets min <= max; the value is
  // then re-clamped, so 0.5 becomes 2 when the minimum is set to 2.
  if (max_ < min_) max_ = min_;
  setValue(value_);
}

void Slider::setMaximumValue(float v) {
  max_ = v;
  if (min_ > max_) min_ = max_;
  setValue(value_);
}

ImagePtr Slider::thumbImage(ControlState state) const {
  if (auto it = thumbImages_.find(state); it != thumbImages_.end()) return it->second;
  if (auto it = thumbImages_.find(ControlStates::kNormal); it != thumbImages_.end()) return it->second;
  return nullptr;
}

void Slider::slide(float target, int steps) {
  if (!isEnabled()) return;
  if (steps < 1) steps = 1;
  float start = value_;
  sendActions(ControlEvent::kTouchDown);
  for (int i = 1; i <= steps; ++i) {
    // Each step is measured from the starting value: from 0 to 1 in 4 steps the values are 0.25,
    // 0.5, 0.75 and 1.
    setValue(start + (target - start) * static_cast<float>(i) / static_cast<float>(steps));
    if (isContinuous) sendActions(ControlEvent::kValueChanged);
  }
  if (!isContinuous) sendActions(ControlEvent::kValueChanged);
  sendActions(ControlEvent::kTouchUpInside);
}

}  // namespace ui
