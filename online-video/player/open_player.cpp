/*
 * Opens the player from a presenting screen. A missing presenter, storyboard or screen ends the
 * call silently, and the video is set only when the screen really is a PlayerVC.
 */
#include "online-video/player/open_player.h"

#include "online-video/player/player_vc.h"
#include "platform/ui/storyboard.h"

namespace lumora {

void openPlayer(const std::shared_ptr<ui::ViewController>& from, const Video& video) {
  if (!from) return;
  auto storyboard = from->storyboard();
  if (!storyboard) return;
  auto screen = storyboard->instantiateViewController(PlayerVC::kStoryboardIdentifier);
  if (!screen) return;
  if (auto player = std::dynamic_pointer_cast<PlayerVC>(screen)) player->video = video;
  screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  from->present(screen, true);
}

}  // namespace lumora
