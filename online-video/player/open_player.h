#pragma once
// Opens the player screen ("PlayerVC" of the presenter's storyboard) full screen, animated, for a
// video. The one place the list screens open the player from. Main thread only.
#include <memory>

#include "online-video/api/video.h"
#include "platform/ui/view_controller.h"

namespace lumora {

// Stands in for the player screen until the player is in the app: it keeps the video it was
// opened for and closes with `action_back`.
class PlayerPlaceholderVC : public ui::ViewController {
 public:
  static constexpr const char* kStoryboardIdentifier = "PlayerVC";
  std::string className() const override { return "PlayerVC"; }
  std::optional<Video> video;
  void action_back() { dismiss(true); }
};

void openPlayer(const std::shared_ptr<ui::ViewController>& from, const Video& video);

}  // namespace lumora
