#pragma once
// UISwitch: on or off; a tap flips it and sends valueChanged. Main thread only.
#include <optional>

#include "platform/ui/control.h"

namespace ui {

class Switch : public Control {
 public:
  using Control::Control;
  std::string className() const override { return "UISwitch"; }
  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false) {
    (void)animated;
    on_ = on;
  }
  std::optional<Color> onTintColor;
  std::optional<Color> thumbTintColor;
  // A tap flips it and sends valueChanged.
  void handleTap() override;

 private:
  bool on_ = false;
};

}  // namespace ui
