/*
 * Tests the main run loop under the test environment's virtual clock. Delayed tasks run by due
 * time, with ties in submission order, and each task sees the virtual time it was due at.
 * Repeating and one-shot timers stop once invalidated, and the default notification center
 * delivers posts by name until the observer is removed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/dispatch.h"
#include "platform/core/notification_center.h"
#include "platform/core/timer.h"
#include "platform/testing/task_environment.h"

namespace {

class RunLoopTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
};

TEST_F(RunLoopTest, DelayedTasksRunInDueOrderWithFifoForTies) {
  std::vector<std::string> order;
  auto main = core::DispatchQueue::main();
  main->asyncAfter(core::seconds(2), [&] { order.push_back("2s-a"); });
  main->asyncAfter(core::seconds(1), [&] { order.push_back("1s"); });
  main->asyncAfter(core::seconds(2), [&] { order.push_back("2s-b"); });
  main->async([&] {
    order.push_back("now");
    // A zero delay runs after what is already queued.
    core::DispatchQueue::main()->asyncAfter(core::Duration::zero(), [&] { order.push_back("zero"); });
  });
  main->async([&] { order.push_back("now-2"); });

  env.runUntilIdle();
  // runUntilIdle runs only what is due now: both immediate tasks, then the zero-delay one queued
  // from inside the first; the 1 s and 2 s tasks still wait.
  EXPECT_EQ(order, (std::vector<std::string>{"now", "now-2", "zero"}));
  env.fastForwardBy(core::seconds(1.5));
  EXPECT_EQ(order.back(), "1s");
  // After 1.5 s only the two 2 s tasks remain, 0.5 s away; they share a due time and run as
  // queued, a before b.
  EXPECT_EQ(env.nextTaskDelay(), core::seconds(0.5));
  env.fastForwardBy(core::seconds(0.5));
  EXPECT_EQ(order, (std::vector<std::string>{"now", "now-2", "zero", "1s", "2s-a", "2s-b"}));
  EXPECT_EQ(env.pendingTaskCount(), 0u);
}

TEST_F(RunLoopTest, TasksSeeTheVirtualTimeTheyWereDueAt) {
  core::Duration seen{};
  core::DispatchQueue::main()->asyncAfter(core::seconds(4), [&] { seen = core::clock().now(); });
  env.fastForwardBy(core::seconds(10));
  // Fast-forwarding 10 s runs the 4 s task with the clock at 4 s, then moves on to 10 s.
  EXPECT_EQ(seen, core::seconds(4));
  EXPECT_EQ(env.now(), core::seconds(10));
}

TEST_F(RunLoopTest, RepeatingTimerFiresOnScheduleUntilInvalidated) {
  int fired = 0;
  auto timer = core::Timer::scheduledTimer(core::seconds(2), true, [&](core::Timer& t) {
    if (++fired == 3) t.invalidate();
  });
  env.fastForwardBy(core::seconds(1.9));
  EXPECT_EQ(fired, 0);
  env.fastForwardBy(core::seconds(10));
  // It fires at 2, 4 and 6 s; the third firing invalidates it, so no task stays queued.
  EXPECT_EQ(fired, 3);
  EXPECT_FALSE(timer->isValid());
  EXPECT_EQ(env.pendingTaskCount(), 0u);
}

TEST_F(RunLoopTest, OneShotTimerCanBeCancelledBeforeItFires) {
  int fired = 0;
  auto timer = core::Timer::scheduledTimer(core::seconds(1), false, [&](core::Timer&) { ++fired; });
  timer->invalidate();
  env.fastForwardBy(core::seconds(5));
  EXPECT_EQ(fired, 0);
}

TEST_F(RunLoopTest, NotificationsReachObserversUntilRemoved) {
  auto& center = core::NotificationCenter::defaultCenter();
  int calls = 0;
  auto token = center.addObserver("Ping", [&](const core::Notification&) { ++calls; });
  center.post("Ping");
  center.post("Other");
  center.removeObserver(token);
  center.post("Ping");
  EXPECT_EQ(calls, 1);
}

}  // namespace
