#pragma once
// The observed preview the mute and rotate tools share: the picked movie in a player layer
// (aspect fit) with a play/pause button that follows the player's time-control status, the play
// icon at the end of playback, and a time text refreshed every 0.5 s. Main thread; status and
// end-of-play news may come from any thread and only queue work on the main queue.
#include <memory>
#include <optional>
#include <string>

#include "platform/av/player.h"
#include "platform/av/time.h"
#include "platform/core/notification_center.h"
#include "platform/core/observable.h"
#include "platform/foundation/url.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace lumora {

// mm:ss with the minutes not wrapped at 60; "00:00" for a time that is not a finite,
// non-negative number.
std::string formatTime(av::Time time);

class ObservedPreviewVC : public ui::ViewController {
 public:
  ~ObservedPreviewVC() override;

  void setupPlayer();
  void attachPlayerLayer();
  void updatePlayButton(const std::shared_ptr<av::Player>& forPlayer);
  void playerDidFinishPlayingWithNotification();
  void showPlayIcon();
  void updateTimeLabel(av::Time time);
  void togglePlayPause();

  std::weak_ptr<ui::View> view_player;
  std::weak_ptr<ui::Button> btn_play;
  std::weak_ptr<ui::Label> lbl_duration;

  std::optional<foundation::URL> videoURL;
  std::shared_ptr<av::Player> player;
  std::shared_ptr<av::PlayerLayer> playerLayer;
  std::optional<av::Player::ObserverToken> timeObserverToken;

 protected:
  void setPlayImage(const char* symbol);

 private:
  core::Observable<av::TimeControlStatus>::Token statusObservation_;
  std::optional<core::NotificationCenter::Token> endObservation_;
};

}  // namespace lumora
