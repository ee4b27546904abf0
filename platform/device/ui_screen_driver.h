#pragma once
// The console's commands acting on the headless UI: finds what a name means on the screen that is
// showing (an alert's button, an outlet, a button title, a bar item) and acts as the user's finger
// would. Main thread only.
#include <string>

#include "platform/device/screen_driver.h"

namespace device {

class UiScreenDriver : public ScreenDriver {
 public:
  std::string screen() override;
  std::string tree() override;
  std::string run(const Command& command) override;
  std::vector<std::string> takeSystemReactions() override;

 private:
  size_t reviewsSeen_ = 0;
  size_t hapticsSeen_ = 0;
  size_t soundsSeen_ = 0;
};

}  // namespace device
