#pragma once

namespace lumora {

// The player screen and the two short-video feed screens of the Main storyboard.
void registerPlayerScenes();

}  // namespace lumora
