#pragma once
// Opens the player screen ("PlayerVC" of the presenter's storyboard) full screen, animated, for a
// video. The one place the list screens open the player from. Main thread only.
#include <memory>

#include "online-video/api/video.h"
#include "platform/ui/view_controller.h"

namespace lumora {

void openPlayer(const std::shared_ptr<ui::ViewController>& from, const Video& video);

}  // namespace lumora
