#pragma once
// AVPlayer / AVPlayerItem as a model on the app's clock: no picture, but the play time moves with
// core::clock() at the player's rate, playback ends at the real asset's duration (the item posts
// kPlayerItemDidPlayToEndTime and the player pauses), periodic observers fire on the main queue
// as the play time passes each multiple of their interval. Use from the main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "platform/av/asset.h"
#include "platform/core/clock.h"
#include "platform/core/observable.h"
#include "platform/core/run_loop.h"

namespace av {

inline constexpr const char* kPlayerItemDidPlayToEndTime = "AVPlayerItemDidPlayToEndTime";

enum class TimeControlStatus { Paused, WaitingToPlayAtSpecifiedRate, Playing };

class Player;

class PlayerItem {
 public:
  static std::shared_ptr<PlayerItem> make(std::filesystem::path url);
  static std::shared_ptr<PlayerItem> make(const foundation::URL& url) { return make(url.filesystemPath()); }
  static std::shared_ptr<PlayerItem> make(std::shared_ptr<Asset> asset);

  std::shared_ptr<Asset> asset() const { return asset_; }
  // Indefinite when the file cannot be played.
  Time duration() const { return duration_; }
  Time currentTime() const;

 private:
  friend class Player;
  explicit PlayerItem(std::shared_ptr<Asset> asset);
  std::shared_ptr<Asset> asset_;
  Time duration_;
  std::weak_ptr<const Player> player_;
};

class Player : public std::enable_shared_from_this<Player> {
 public:
  using ObserverToken = uint64_t;

  static std::shared_ptr<Player> make(std::filesystem::path url);
  static std::shared_ptr<Player> make(const foundation::URL& url) { return make(url.filesystemPath()); }
  static std::shared_ptr<Player> make(std::shared_ptr<PlayerItem> item);
  ~Player();

  void play();
  void pause();
  float rate() const { return rate_; }
  // A non-zero rate plays, zero pauses.
  void setRate(float rate);
  bool isMuted() const { return muted_; }
  void setMuted(bool muted) { muted_ = muted; }

  std::shared_ptr<PlayerItem> currentItem() const { return item_; }
  Time currentTime() const;
  // Moves the play time (clamped to the item) and calls `completion(true)` on the main queue.
  void seek(Time to, std::function<void(bool)> completion = nullptr);
  void seek(Time to, Time toleranceBefore, Time toleranceAfter, std::function<void(bool)> completion = nullptr);

  // Observers are called on the main queue.
  ObserverToken addPeriodicTimeObserver(Time interval, std::function<void(Time)> block);
  void removeTimeObserver(ObserverToken token);

  core::Observable<TimeControlStatus>& timeControlStatus() { return status_; }

 private:
  explicit Player(std::shared_ptr<PlayerItem> item);
  struct Periodic {
    Time interval;
    std::function<void(Time)> block;
    core::TaskId task = 0;
  };
  double nowSeconds() const;
  double durationSeconds() const;
  void anchor(double seconds);
  void reschedule();
  void schedulePeriodic(ObserverToken token);
  void notifyObservers();
  void reachEnd();

  std::shared_ptr<PlayerItem> item_;
  float rate_ = 0;
  bool muted_ = false;
  double base_ = 0;  // play time in seconds at anchorClock_
  core::Duration anchorClock_{};
  core::TaskId endTask_ = 0;
  std::map<ObserverToken, Periodic> periodic_;
  ObserverToken nextToken_ = 1;
  core::Observable<TimeControlStatus> status_{TimeControlStatus::Paused};
};

// AVPlayerLayer without a picture: the player, the frame and the gravity a screen gives it.
enum class VideoGravity { ResizeAspect, ResizeAspectFill, Resize };

struct LayerRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const LayerRect&) const = default;
};

class PlayerLayer {
 public:
  static std::shared_ptr<PlayerLayer> make(std::shared_ptr<Player> player) {
    auto l = std::make_shared<PlayerLayer>();
    l->player = std::move(player);
    return l;
  }
  std::shared_ptr<Player> player;
  LayerRect frame;
  VideoGravity videoGravity = VideoGravity::ResizeAspect;
  AffineTransform affineTransform;
};

}  // namespace av
