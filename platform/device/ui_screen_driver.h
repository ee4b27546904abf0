#pragma once
// The console's commands acting on the headless UI: finds what a name means on the screen that is
// showing (an alert's button, an outlet, a button title, a bar item) and acts as the user's finger
// would. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/device/screen_driver.h"

namespace device {

class UiScreenDriver : public ScreenDriver {
 public:
  std::string screen() override;
  std::string tree() override;
  std::string awaits(const Command& command) override;
  std::string run(const Command& command) override;
  std::optional<std::string> outcome(bool timeUp) override;
  std::vector<std::string> takeSystemReactions() override;

 private:
  size_t reviewsSeen_ = 0;
  size_t hapticsSeen_ = 0;
  size_t soundsSeen_ = 0;
  // A swipe on a web page: the scroll positions under the finger before it and since.
  struct SwipeLook;
  std::shared_ptr<SwipeLook> look_;
};

}  // namespace device
