#pragma once
// Hands the launch the services it starts but does not own: the configuration-loaded steps (ad
// preload, a waiting splash) and, when the online-video code is in the build, the video-list
// prefetch of the launch. Called by registerResources(); calling it again changes nothing.
namespace lumora {

void registerLaunchWiring();

}  // namespace lumora
