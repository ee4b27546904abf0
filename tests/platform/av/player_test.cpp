/*
 * Drives a player over a two-second generated clip, moving time with the task environment's
 * fastForwardBy. Play time moves only while playing and at the set rate. Reaching the end pauses,
 * changes the time control status and posts the did-play-to-end notification with the current item
 * once per ending. Periodic observers tick on the main thread by play time, and seeks report
 * completion on a later turn of the main queue. A missing file waits without ending, and dropping
 * the player leaves no pending task.
 */
#include "platform/av/player.h"

#include <gtest/gtest.h>

#include "platform/core/notification_center.h"
#include "tests/platform/av/av_test_util.h"

namespace {

using av::Time;
using av::TimeControlStatus;

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ClipSpec spec;
    spec.seconds = 2;
    clip_ = avtest::makeClipIn(env, "two.mp4", spec);
  }
  testing::TaskEnvironment env;
  std::filesystem::path clip_;
};

TEST_F(PlayerTest, PlayTimeFollowsTheClockAtTheRate) {
  auto player = av::Player::make(clip_);
  EXPECT_EQ(player->currentItem()->duration(), Time(2, 1));
  env.fastForwardBy(0.5);
  EXPECT_EQ(player->currentTime(), Time::zero());  // paused until played
  player->play();
  env.fastForwardBy(0.5);
  EXPECT_DOUBLE_EQ(player->currentTime().seconds(), 0.5);
  player->pause();
  env.fastForwardBy(1.0);
  EXPECT_DOUBLE_EQ(player->currentTime().seconds(), 0.5);
  // Setting a non-zero rate while paused resumes play: at rate 2, 0.25 s of clock moves play time
  // from 0.5 s to 1.0 s.
  player->setRate(2.0f);
  env.fastForwardBy(0.25);
  EXPECT_DOUBLE_EQ(player->currentItem()->currentTime().seconds(), 1.0);
  player->setMuted(true);
  EXPECT_TRUE(player->isMuted());
}

TEST_F(PlayerTest, EndOfPlaybackPausesAndPostsTheNotification) {
  auto player = av::Player::make(clip_);
  std::vector<TimeControlStatus> statuses;
  // The true argument makes the observer get the current status at once, which is why the recorded
  // list begins with Paused.
  auto token = player->timeControlStatus().observe([&](TimeControlStatus s) { statuses.push_back(s); }, true);
  int ended = 0;
  auto obs = core::NotificationCenter::defaultCenter().addObserver(av::kPlayerItemDidPlayToEndTime, [&](const core::Notification& n) {
    auto item = std::any_cast<std::shared_ptr<av::PlayerItem>>(n.object);
    EXPECT_EQ(item, player->currentItem());
    ++ended;
  });
  player->play();
  // The end is hit exactly when play time reaches the two-second duration, not a thousandth
  // earlier.
  env.fastForwardBy(1.999);
  EXPECT_EQ(ended, 0);
  env.fastForwardBy(0.001);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(player->currentTime(), Time(2, 1));
  EXPECT_EQ(player->rate(), 0.0f);
  EXPECT_EQ(statuses, (std::vector{TimeControlStatus::Paused, TimeControlStatus::Playing, TimeControlStatus::Paused}));
  // Once ended, the player stays paused, so more clock time posts nothing new.
  env.fastForwardBy(5.0);
  EXPECT_EQ(ended, 1);
  // Played again from the start, it ends again.
  player->seek(Time::zero());
  player->play();
  env.fastForwardBy(2.0);
  EXPECT_EQ(ended, 2);
  core::NotificationCenter::defaultCenter().removeObserver(obs);
}

TEST_F(PlayerTest, PeriodicObserverTicksOnTheMainQueueWhilePlaying) {
  auto player = av::Player::make(clip_);
  std::vector<double> ticks;
  auto token = player->addPeriodicTimeObserver(Time(500000000, 1000000000), [&](Time t) {
    EXPECT_TRUE(core::isMainThread());
    ticks.push_back(t.seconds());
  });
  player->play();
  env.fastForwardBy(1.2);
  // One when playback starts, then every half second of play time.
  EXPECT_EQ(ticks, (std::vector<double>{0.0, 0.5, 1.0}));
  // Once removed, the observer gets nothing more even though play goes on.
  player->removeTimeObserver(token);
  env.fastForwardBy(0.5);
  EXPECT_EQ(ticks.size(), 3u);
}

TEST_F(PlayerTest, LoopingBySeekingBackStaysInTheRange) {
  // The trim screen's loop: every 0.1 s, a time at or past the end seeks to the start.
  auto player = av::Player::make(clip_);
  const double start = 0.5, end = 1.2;
  double maxSeen = 0;
  int seeks = 0;
  player->addPeriodicTimeObserver(Time(100000000, 1000000000), [&](Time t) {
    maxSeen = std::max(maxSeen, t.seconds());
    // Ticks come every 0.1 s of play time, so the first tick at or past 1.2 s seeks back to 0.5 s.
    // Each loop spans about 0.7 s, and 5 s of play gives about seven loops, hence at least six.
    if (t.seconds() >= end) {
      ++seeks;
      player->seek(Time::withSeconds(start, t.timescale()), Time::zero(), Time::zero());
    }
  });
  bool seekDone = false;
  player->seek(Time::withSeconds(start, 1000000000), [&](bool finished) { seekDone = finished; });
  EXPECT_FALSE(seekDone);  // reported on a later turn of the main queue
  player->play();
  env.fastForwardBy(5.0);
  EXPECT_TRUE(seekDone);
  EXPECT_GE(seeks, 6);
  // A tick falls at most one period after the end is crossed, so the furthest time seen stays
  // within end plus 0.1 s, with a small slack for rounding.
  EXPECT_LE(maxSeen, end + 0.1 + 1e-9);
  EXPECT_GE(player->currentTime().seconds(), start);
  EXPECT_EQ(player->timeControlStatus().get(), TimeControlStatus::Playing);
}

TEST_F(PlayerTest, UnplayableFileWaitsAndNeverEnds) {
  auto player = av::Player::make(env.home().path() / "missing.mp4");
  // An unreadable file gives an indefinite duration, and play leaves the player waiting rather
  // than playing.
  EXPECT_TRUE(player->currentItem()->duration().isIndefinite());
  int ended = 0;
  auto obs = core::NotificationCenter::defaultCenter().addObserver(av::kPlayerItemDidPlayToEndTime, [&](auto&) { ++ended; });
  player->play();
  EXPECT_EQ(player->timeControlStatus().get(), TimeControlStatus::WaitingToPlayAtSpecifiedRate);
  env.fastForwardBy(10.0);
  EXPECT_EQ(ended, 0);
  core::NotificationCenter::defaultCenter().removeObserver(obs);
  // The layer only holds the player and what the screen sets.
  auto layer = av::PlayerLayer::make(player);
  layer->videoGravity = av::VideoGravity::ResizeAspectFill;
  EXPECT_EQ(layer->player, player);
}

TEST_F(PlayerTest, ReleasedPlayerLeavesNoTaskBehind) {
  {
    auto player = av::Player::make(clip_);
    // The observer token is dropped at once and the player leaves scope while playing; the idle
    // run then must find no timer or tick still queued.
    player->addPeriodicTimeObserver(Time(1, 10), [](Time) {});
    player->play();
  }
  env.runUntilIdle();
  EXPECT_EQ(env.pendingTaskCount(), 0u);
}

}  // namespace
