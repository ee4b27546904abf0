/*
 * Tests the dispatch layer against a virtual-clock test environment. Serial queues run work off
 * the main thread in order and can hop back to main. Delayed global work waits for the clock to
 * reach its due time. Guarded main-thread calls are dropped once their weak target is gone, a
 * group notifies after every entered task has left, and a guarded value never gives out a
 * half-written vector. Work runs only when the fixture's environment is driven with runUntilIdle
 * or fastForwardBy.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/dispatch.h"
#include "platform/core/module_state.h"
#include "platform/testing/task_environment.h"

namespace {

class DispatchTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
};

TEST_F(DispatchTest, SerialQueueRunsOffMainInOrderAndHopsBack) {
  auto queue = core::DispatchQueue::makeSerial("NetworkMonitor");
  std::vector<int> seen;  // written only on the main thread
  std::atomic<bool> offMain{true};
  for (int i = 0; i < 5; ++i) {
    queue->async([&, i] {
      // Any block that runs on the main thread, or outside its own queue, clears the flag.
      if (core::isMainThread() || !queue->isCurrent()) offMain = false;
      core::DispatchQueue::main()->async([&, i] { seen.push_back(i); });
    });
  }
  env.runUntilIdle();
  EXPECT_TRUE(offMain);
  // This order holds only if the serial queue ran the blocks one at a time and main ran their hops
  // in the same order.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(DispatchTest, DelayedBackgroundWorkWaitsOnTheVirtualClock) {
  std::atomic<int> ran{0};
  core::DispatchQueue::global()->asyncAfter(core::seconds(3), [&] { ++ran; });
  env.fastForwardBy(core::seconds(2.9));
  EXPECT_EQ(ran, 0);
  // 2.9 plus 0.1 reaches exactly the 3 s due time, so the task runs at that point.
  env.fastForwardBy(core::seconds(0.1));
  EXPECT_EQ(ran, 1);
}

TEST_F(DispatchTest, OnMainDropsTheCallWhenTheGuardedObjectIsGone) {
  auto alive = std::make_shared<int>(1);
  auto gone = std::make_shared<int>(2);
  int sum = 0;
  core::onMain(std::weak_ptr<int>(alive), [&](int& v) { sum += v; });
  core::onMain(std::weak_ptr<int>(gone), [&](int& v) { sum += v; });
  gone.reset();
  env.runUntilIdle();
  EXPECT_EQ(sum, 1);
}

TEST_F(DispatchTest, GroupNotifiesOnceAllWorkHasLeft) {
  core::DispatchGroup group;
  std::atomic<int> done{0};
  bool notified = false;
  for (int i = 0; i < 3; ++i) {
    group.enter();
    core::DispatchQueue::global()->async([&] {
      ++done;
      group.leave();
    });
  }
  group.notify(core::DispatchQueue::main(), [&] { notified = (done == 3); });
  env.runUntilIdle();
  EXPECT_TRUE(notified);
}

TEST_F(DispatchTest, GuardedValueIsSafeAcrossThreads) {
  core::Guarded<std::vector<int>> value;
  std::thread writer([&] {
    for (int i = 0; i < 1000; ++i) value.set(std::vector<int>(static_cast<size_t>(i % 7), i));
  });
  for (int i = 0; i < 1000; ++i) {
    auto v = value.get();
    // Each set stores i%7 copies of i, so a torn read would show mixed elements; an empty vector
    // skips the check.
    for (int x : v) ASSERT_EQ(x, v.front());
  }
  writer.join();
}

}  // namespace
