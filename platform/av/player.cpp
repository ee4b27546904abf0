/*
 * Simulates playback with a clock: the current time is base_ plus the wall time since anchorClock_
 * times rate_, clamped to the item's duration. Each rate change or seek re-anchors at the current
 * position. reschedule then posts an end task and restarts every periodic observer on the main run
 * loop. Posted tasks hold weak references, and the destructor cancels the timers that are still
 * queued. An item reaches its player through a weak link that Player::make sets.
 */
#include "platform/av/player.h"

#include <cmath>

#include "platform/core/dispatch.h"
#include "platform/core/notification_center.h"

namespace av {

PlayerItem::PlayerItem(std::shared_ptr<Asset> asset) : asset_(std::move(asset)) {
  // An item with no readable asset or no tracks gets an indefinite duration, and a player that
  // plays it waits instead of playing.
  bool playable = asset_ && asset_->isReadable() && !asset_->tracks().empty();
  duration_ = playable ? asset_->duration() : Time::indefinite();
}

std::shared_ptr<PlayerItem> PlayerItem::make(std::filesystem::path url) {
  return std::shared_ptr<PlayerItem>(new PlayerItem(URLAsset::make(std::move(url))));
}

std::shared_ptr<PlayerItem> PlayerItem::make(std::shared_ptr<Asset> asset) {
  return std::shared_ptr<PlayerItem>(new PlayerItem(std::move(asset)));
}

Time PlayerItem::currentTime() const {
  // Without a player, the item reports zero.
  if (auto p = player_.lock()) return p->currentTime();
  return Time::zero();
}

std::shared_ptr<Player> Player::make(std::filesystem::path url) { return make(PlayerItem::make(std::move(url))); }

std::shared_ptr<Player> Player::make(std::shared_ptr<PlayerItem> item) {
  auto p = std::shared_ptr<Player>(new Player(std::move(item)));
  if (p->item_) p->item_->player_ = p;
  return p;
}

Player::Player(std::shared_ptr<PlayerItem> item) : item_(std::move(item)) { anchorClock_ = core::clock().now(); }

Player::~Player() {
  core::RunLoop::main().cancel(endTask_);
  for (auto& [token, p] : periodic_) core::RunLoop::main().cancel(p.task);
}

double Player::durationSeconds() const {
  if (!item_ || !item_->duration().isNumeric()) return NAN;
  return item_->duration().seconds();
}

double Player::nowSeconds() const {
  // Example: base 2 s, 3 s elapsed and rate 0.5 give 3.5 s, which is then capped at the duration
  // and kept non-negative.
  double t = base_ + core::toSeconds(core::clock().now() - anchorClock_) * rate_;
  double d = durationSeconds();
  if (!std::isnan(d)) t = std::min(t, d);
  return std::max(0.0, t);
}

Time Player::currentTime() const { return Time::withSeconds(nowSeconds(), 1000000000); }

void Player::anchor(double seconds) {
  base_ = seconds;
  anchorClock_ = core::clock().now();
}

void Player::play() { setRate(1.0f); }
void Player::pause() { setRate(0.0f); }

void Player::setRate(float rate) {
  // Re-anchoring first keeps the time already played at the old rate.
  anchor(nowSeconds());
  // Observers hear only a switch between paused and moving, not a change from one nonzero rate to
  // another.
  bool changed = (rate_ == 0) != (rate == 0);
  rate_ = rate;
  if (rate == 0) {
    status_.set(TimeControlStatus::Paused);
  } else {
    status_.set(std::isnan(durationSeconds()) ? TimeControlStatus::WaitingToPlayAtSpecifiedRate : TimeControlStatus::Playing);
  }
  reschedule();
  if (changed) notifyObservers();
}

void Player::seek(Time to, std::function<void(bool)> completion) {
  // A non-numeric target means zero, and the result is clamped to [0, duration].
  double t = to.isNumeric() ? to.seconds() : 0;
  double d = durationSeconds();
  if (!std::isnan(d)) t = std::min(t, d);
  anchor(std::max(0.0, t));
  reschedule();
  notifyObservers();
  // Completion always reports success, later on the main queue.
  if (completion) core::DispatchQueue::main()->async([completion] { completion(true); });
}

void Player::seek(Time to, Time, Time, std::function<void(bool)> completion) { seek(to, std::move(completion)); }

Player::ObserverToken Player::addPeriodicTimeObserver(Time interval, std::function<void(Time)> block) {
  ObserverToken token = nextToken_++;
  periodic_[token] = Periodic{interval, std::move(block), 0};
  schedulePeriodic(token);
  return token;
}

void Player::removeTimeObserver(ObserverToken token) {
  auto it = periodic_.find(token);
  if (it == periodic_.end()) return;
  core::RunLoop::main().cancel(it->second.task);
  periodic_.erase(it);
}

void Player::reschedule() {
  core::RunLoop::main().cancel(endTask_);
  endTask_ = 0;
  double d = durationSeconds();
  if (rate_ > 0 && !std::isnan(d)) {
    // Only a positive rate schedules an end task, e.g. 4 s left at rate 2 fires after 2 s.
    double delay = std::max(0.0, (d - nowSeconds()) / rate_);
    std::weak_ptr<Player> weak = weak_from_this();
    endTask_ = core::RunLoop::main().post([weak] {
      if (auto self = weak.lock()) self->reachEnd();
    }, core::seconds(delay));
  }
  for (auto& [token, p] : periodic_) schedulePeriodic(token);
}

void Player::schedulePeriodic(ObserverToken token) {
  auto& p = periodic_[token];
  core::RunLoop::main().cancel(p.task);
  p.task = 0;
  double interval = p.interval.seconds();
  if (rate_ == 0 || !(interval > 0)) return;
  double now = nowSeconds();
  // A tick that lands a hair before its multiple counts as on it, so the next one is a full step on.
  double next = (std::floor(now / interval + 1e-6) + 1) * interval;
  // The delay is in wall nanoseconds, divided by the rate and at least 1 ns.
  auto delay = core::Duration(std::max<int64_t>(1, static_cast<int64_t>(std::ceil((next - now) / std::fabs(rate_) * 1e9))));
  std::weak_ptr<Player> weak = weak_from_this();
  p.task = core::RunLoop::main().post([weak, token] {
    auto self = weak.lock();
    if (!self) return;
    auto it = self->periodic_.find(token);
    if (it == self->periodic_.end()) return;
    // The block is copied and the timer re-armed before the call, so a block that removes its own
    // observer cancels the new timer and leaves no freed entry in use.
    it->second.task = 0;
    auto block = it->second.block;
    self->schedulePeriodic(token);
    if (block) block(self->currentTime());
  }, delay);
}

// Each observer gets one extra call, with the current time, on the main queue. The token is looked
// up when the call runs, so an observer removed in between is skipped.
void Player::notifyObservers() {
  std::weak_ptr<Player> weak = weak_from_this();
  for (auto& [token, p] : periodic_) {
    ObserverToken tk = token;
    core::DispatchQueue::main()->async([weak, tk] {
      auto self = weak.lock();
      if (!self) return;
      auto it = self->periodic_.find(tk);
      if (it != self->periodic_.end() && it->second.block) it->second.block(self->currentTime());
    });
  }
}

void Player::reachEnd() {
  endTask_ = 0;
  anchor(durationSeconds());
  rate_ = 0;
  status_.set(TimeControlStatus::Paused);
  // At rate zero, schedulePeriodic only cancels the timers.
  for (auto& [token, p] : periodic_) schedulePeriodic(token);
  notifyObservers();
  core::NotificationCenter::defaultCenter().post(kPlayerItemDidPlayToEndTime, item_);
}

}  // namespace av
