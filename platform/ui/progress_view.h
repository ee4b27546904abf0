#pragma once
// UIProgressView: a progress value clamped to 0…1. Main thread only.
#include <optional>

#include "platform/ui/view.h"

namespace ui {

class ProgressView : public View {
 public:
  using View::View;
  std::string className() const override { return "UIProgressView"; }
  float progress() const { return progress_; }
  // Clamped to 0…1.
  void setProgress(float progress, bool animated = false);
  std::optional<Color> progressTintColor;
  std::optional<Color> trackTintColor;

 private:
  float progress_ = 0;
};

}  // namespace ui
