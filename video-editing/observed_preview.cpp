/*
 * Runs the shared preview. setupPlayer builds the player and its layer from videoURL, then queues
 * attachPlayerLayer on the main queue. That call fits the layer into view_player, starts playback
 * and registers three observers: time-control status for the play button, end of play for the play
 * icon, and a 0.5 s tick for the time text. Observer callbacks hold the screen only weakly and
 * reach views from the main queue. The destructor undoes all three registrations.
 */
#include "video-editing/observed_preview.h"

#include <cmath>
#include <cstdio>

#include "platform/core/dispatch.h"
#include "platform/ui/image.h"
#include "video-editing/editor_services.h"

namespace lumora {

// Truncates toward zero: 125.7 s gives s = 125, printed "02:05". Minutes keep growing past 59, so
// 3725 s gives "62:05".
std::string formatTime(av::Time time) {
  const double seconds = time.seconds();
  if (!std::isfinite(seconds) || seconds < 0) return "00:00";
  // Past the 64-bit range the text would be meaningless; such a time is not a real one.
  if (seconds >= 9.2e18) return "00:00";
  const long long s = static_cast<long long>(seconds);
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld", s / 60, s % 60);
  return text;
}

// Each registration made in attachPlayerLayer is undone here. The time token is handed back to the
// player that issued it, so it is removed only while player is set.
ObservedPreviewVC::~ObservedPreviewVC() {
  statusObservation_.invalidate();
  if (endObservation_) core::NotificationCenter::defaultCenter().removeObserver(*endObservation_);
  if (player && timeObserverToken) player->removeTimeObserver(*timeObserverToken);
  timeObserverToken.reset();
}

void ObservedPreviewVC::setupPlayer() {
  if (!videoURL) return;
  player = av::Player::make(*videoURL);
  playerLayer = av::PlayerLayer::make(player);
  // A weak reference, so the queued work does not keep a closed screen alive.
  std::weak_ptr<ObservedPreviewVC> weak = std::static_pointer_cast<ObservedPreviewVC>(shared());
  core::onMain(weak, [](ObservedPreviewVC& self) { self.attachPlayerLayer(); });
}

void ObservedPreviewVC::attachPlayerLayer() {
  if (!playerLayer || !player) return;
  playerLayer->videoGravity = av::VideoGravity::ResizeAspect;
  if (auto host = view_player.lock()) addPlayerLayer(*host, playerLayer);
  player->play();

  std::weak_ptr<ObservedPreviewVC> weak = std::static_pointer_cast<ObservedPreviewVC>(shared());
  std::weak_ptr<av::Player> observed = player;
  statusObservation_ = player->timeControlStatus().observe(
      [weak, observed](const av::TimeControlStatus&) {
        core::onMain(weak, [observed](ObservedPreviewVC& self) {
          if (auto p = observed.lock()) self.updatePlayButton(p);
        });
      },
      true);
  std::weak_ptr<av::PlayerItem> item = player->currentItem();
  endObservation_ = core::NotificationCenter::defaultCenter().addObserver(
      av::kPlayerItemDidPlayToEndTime, [weak, item](const core::Notification& note) {
        auto* posted = std::any_cast<std::shared_ptr<av::PlayerItem>>(&note.object);
        // The item is held weakly and compared with the notification's object, so another item
        // reaching its end is ignored.
        if (!posted || *posted != item.lock()) return;
        core::onMain(weak, [](ObservedPreviewVC& self) { self.playerDidFinishPlayingWithNotification(); });
      });
  // 500000000 / 1000000000 s is the 0.5 s tick for the time text.
  timeObserverToken = player->addPeriodicTimeObserver(av::Time(500000000, 1000000000), [weak](av::Time time) {
    if (auto self = weak.lock()) self->updateTimeLabel(time);
  });
}

void ObservedPreviewVC::setPlayImage(const char* symbol) {
  if (auto button = btn_play.lock())
    button->setImage(ui::Image::systemName(symbol, ui::SymbolConfiguration{14, ui::SymbolConfiguration::Weight::Regular}),
                     ui::ControlStates::kNormal);
}

void ObservedPreviewVC::updatePlayButton(const std::shared_ptr<av::Player>& forPlayer) {
  // Any status other than Playing, including waiting, shows the play icon.
  setPlayImage(forPlayer->timeControlStatus().get() == av::TimeControlStatus::Playing ? "pause.fill" : "play.fill");
}

void ObservedPreviewVC::playerDidFinishPlayingWithNotification() {
  std::weak_ptr<ObservedPreviewVC> weak = std::static_pointer_cast<ObservedPreviewVC>(shared());
  core::onMain(weak, [](ObservedPreviewVC& self) { self.showPlayIcon(); });
}

void ObservedPreviewVC::showPlayIcon() { setPlayImage("play.fill"); }

void ObservedPreviewVC::updateTimeLabel(av::Time time) {
  if (!player || !player->currentItem()) return;
  if (auto label = lbl_duration.lock())
    label->setText(formatTime(time) + " / " + formatTime(player->currentItem()->duration()));
}

void ObservedPreviewVC::togglePlayPause() {
  if (!player) return;
  // At or past the end, playback rewinds first, so a tap on play starts again from 0 instead of
  // staying at the end.
  if (auto item = player->currentItem(); item && !(item->currentTime() < item->duration())) player->seek(av::Time::zero());
  // A rate of 0 means paused, so this plays and shows pause; any other rate pauses and shows play.
  if (player->rate() == 0) {
    player->play();
    setPlayImage("pause.fill");
  } else {
    player->pause();
    setPlayImage("play.fill");
  }
}

}  // namespace lumora
