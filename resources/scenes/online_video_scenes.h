#pragma once
// The "Main" scenes and nibs of the online-video screens: home, the download sheet and its result
// banner, the trending and popular lists with their row cells, the home-grid cells, and a plain
// player screen until the player is in the app.
namespace lumora {

void registerOnlineVideoScenes();

}  // namespace lumora
