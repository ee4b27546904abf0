// The shutdown order: running work ends, queued and later work is dropped unrun, every worker is
// joined, and a log sink's removal waits for its calls in flight.
#include "platform/core/shutdown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/core/module_state.h"
#include "platform/testing/task_environment.h"

namespace {

class ShutdownTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
};

TEST_F(ShutdownTest, RunningWorkEndsQueuedAndLaterWorkIsDroppedAndWorkersAreJoined) {
  auto serial = core::DispatchQueue::makeSerial("work");
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  std::atomic<int> droppedRan{0};
  serial->async([&] {
    started = true;
    while (!core::shutdownBegun()) std::this_thread::yield();
    finished = true;
  });
  auto witness = std::make_shared<int>(0);
  std::weak_ptr<int> watched = witness;
  serial->async([&droppedRan, witness] { ++droppedRan; });
  witness.reset();
  core::DispatchQueue::global()->asyncAfter(core::seconds(1), [&] { ++droppedRan; });
  core::DispatchQueue::main()->async([&] { ++droppedRan; });
  while (!started) std::this_thread::yield();

  EXPECT_TRUE(core::shutdown(std::chrono::seconds(20)));
  EXPECT_TRUE(core::shutdownBegun());
  EXPECT_TRUE(finished);
  EXPECT_TRUE(watched.expired());  // the dropped task's captures are released, not leaked
  EXPECT_EQ(core::BackgroundWork::inFlight(), 0u);
  EXPECT_EQ(env.pendingTaskCount(), 0u);

  // Work handed over afterwards is refused at once, and sync does not wait for it forever.
  bool ran = false;
  serial->async([&] { ran = true; });
  core::DispatchQueue::global()->sync([&] { ran = true; });
  core::DispatchQueue::makeSerial("late")->sync([&] { ran = true; });
  env.fastForwardBy(core::seconds(2));
  EXPECT_FALSE(ran);
  EXPECT_EQ(droppedRan, 0);
  EXPECT_EQ(core::BackgroundWork::inFlight(), 0u);

  // A new run (what the test environment does between tests) takes work again.
  core::runResetHooks();
  serial->sync([&] { ran = true; });
  EXPECT_TRUE(ran);
  int sum = 0;
  core::DispatchQueue::global()->sync([&] { sum = 2; });
  EXPECT_EQ(sum, 2);
}

TEST_F(ShutdownTest, AWorkerWaitingForTheStoppedMainQueueIsLetGo) {
  auto queue = core::DispatchQueue::makeSerial("waits for main");
  // Shared with the worker: one that is never let go outlives this body.
  struct Flags {
    std::atomic<bool> waiting{false};
    std::atomic<bool> returned{false};
    std::atomic<bool> ranOnMain{false};
  };
  auto flags = std::make_shared<Flags>();
  queue->async([flags] {
    flags->waiting = true;
    core::DispatchQueue::main()->sync([flags] { flags->ranOnMain = true; });
    flags->returned = true;
  });
  while (!flags->waiting) std::this_thread::yield();
  EXPECT_TRUE(core::shutdown(std::chrono::seconds(20)));
  EXPECT_TRUE(flags->returned);
  EXPECT_FALSE(flags->ranOnMain);
}

TEST_F(ShutdownTest, WorkThatDoesNotEndMakesShutdownReportItWithinTheLimit) {
  auto stuck = core::DispatchQueue::makeSerial("stuck");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> started{false};
  stuck->async([&started, released] {
    started = true;
    released.wait();
  });
  while (!started) std::this_thread::yield();

  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(core::shutdown(std::chrono::milliseconds(100)));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));  // generous bound

  // Once it ends, the worker is joined after all.
  release.set_value();
  EXPECT_TRUE(core::shutdown(std::chrono::seconds(20)));
  core::runResetHooks();
}

TEST_F(ShutdownTest, RemovingALogSinkWaitsForItsCallsInFlight) {
  std::promise<void> entered;
  std::promise<void> leave;
  std::shared_future<void> left = leave.get_future().share();
  std::atomic<bool> returned{false};
  std::atomic<bool> entering{true};
  uint64_t id = core::addLogSink([&, left](core::LogKind, const std::string&) {
    if (!entering.exchange(false)) return;
    entered.set_value();
    left.wait();
    returned = true;
  });
  std::thread logger([] { core::print("a line on another thread"); });
  entered.get_future().wait();

  std::atomic<bool> sawReturn{false};
  std::thread remover([&] {
    core::removeLogSink(id);
    sawReturn = returned.load();
  });
  leave.set_value();
  remover.join();
  logger.join();
  EXPECT_TRUE(sawReturn) << "removeLogSink returned while its sink was still running";

  // A sink may log and remove itself from inside a call without waiting for itself.
  uint64_t self = 0;
  int calls = 0;
  self = core::addLogSink([&](core::LogKind, const std::string& line) {
    ++calls;
    if (line == "first") {
      core::print("nested");
      core::removeLogSink(self);
    }
  });
  core::print("first");
  core::print("after");
  EXPECT_EQ(calls, 2);  // "first" and "nested", nothing after the removal
}

}  // namespace
