#pragma once
// The Shorts tab: the video site's short-video page with the current short's caption, share,
// reload and "Repost Content" (rebuilds the page). Main thread only.
#include "online-video/shorts/shorts_feed_screen.h"

namespace lumora {

class ShortsVC : public ShortsFeedScreen {
 public:
  static constexpr const char* kStoryboardIdentifier = "ShortsVC";
  std::string className() const override { return "ShortsVC"; }

  std::weak_ptr<ui::View> view_player;

  void action_reloadFeed();
  void confirmReloadFeed();

 protected:
  std::shared_ptr<ui::View> pageContainer() const override { return view_player.lock(); }
  std::string pageAddress() const override { return shortsPageAddress(); }
  bool playsWithoutUserAction() const override { return false; }
  void runUnmuteScript() override;
  void videoUnmuted() override;
};

}  // namespace lumora
