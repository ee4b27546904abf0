/*
 * Drives network::PathMonitor through a test path source and checks what each monitor reports, on
 * which queue, and when. TestPathControl changes the path, and the reports only arrive when the
 * TaskEnvironment is run. A Recorder attached as the update handler keeps every report. The tests
 * check that the first report is the current path, that identical paths are not reported twice,
 * that cancel is final, and that a forced state overrides the source. One test reads the machine's
 * own route table instead of the test source.
 */
#include "platform/network/path_monitor.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/network/host_network.h"
#include "platform/network/netlink_watcher.h"
#include "platform/network/test_path_control.h"
#include "platform/testing/task_environment.h"

namespace {

using network::Path;

// Records what a monitor reports and whether each report came on the monitor's queue.
struct Recorder {
  // Guards both the list and the flag, since the handler runs on the monitor's queue while the
  // test thread reads.
  std::mutex mutex;
  std::vector<Path> paths;
  // Once any report arrives off the queue this stays false.
  bool allOnQueue = true;

  // Every test attaches before start, so the first report always finds a handler.
  void attach(network::PathMonitor& monitor, std::shared_ptr<core::DispatchQueue> queue) {
    monitor.setPathUpdateHandler([this, queue](const Path& p) {
      std::lock_guard lock(mutex);
      paths.push_back(p);
      allOnQueue = allOnQueue && queue->isCurrent();
    });
  }
  // Returns a copy taken under the lock, so callers can compare it without holding the mutex.
  std::vector<Path> get() {
    std::lock_guard lock(mutex);
    return paths;
  }
};

class PathMonitorTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
  network::TestPathControl control;
  std::shared_ptr<core::DispatchQueue> queue = core::DispatchQueue::makeSerial("NetworkMonitor");
};

TEST_F(PathMonitorTest, FirstReportIsTheCurrentPathOnTheMonitorsQueue) {
  control.setUnsatisfied();
  network::PathMonitor monitor;
  Recorder rec;
  rec.attach(monitor, queue);
  // The current path is already readable before start and reflects the control's unsatisfied
  // state.
  EXPECT_EQ(monitor.currentPath().status(), Path::Status::unsatisfied);
  monitor.start(queue);
  // Reports are only delivered when the environment runs, so every check follows runUntilIdle.
  env.runUntilIdle();
  ASSERT_EQ(rec.get(), std::vector<Path>{Path::unsatisfied()});
  EXPECT_TRUE(rec.allOnQueue);
  EXPECT_EQ(monitor.queue(), queue);
}

TEST_F(PathMonitorTest, ReportsOnlyRealChanges) {
  network::PathMonitor monitor;
  Recorder rec;
  rec.attach(monitor, queue);
  monitor.start(queue);
  control.setSatisfied("en0");    // same as the first report
  control.setSatisfied("wlan0");  // another interface: still a change
  control.setUnsatisfied();
  control.setUnsatisfied();
  control.setPath(Path(Path::Status::requiresConnection));
  control.setSatisfied("en0");
  env.runUntilIdle();
  // Trace: the first report is en0; setting en0 again adds nothing; wlan0 differs only in
  // interface and is reported; the second unsatisfied is dropped; requiresConnection and en0 each
  // differ from what came before, giving five reports.
  const std::vector<Path> expected = {Path::satisfied("en0"), Path::satisfied("wlan0"), Path::unsatisfied(),
                                      Path(Path::Status::requiresConnection), Path::satisfied("en0")};
  EXPECT_EQ(rec.get(), expected);
  EXPECT_EQ(monitor.currentPath(), Path::satisfied("en0"));
  EXPECT_TRUE(rec.allOnQueue);
}

TEST_F(PathMonitorTest, CancelStopsReportsAndEachMonitorHasItsOwn) {
  network::PathMonitor first, second;
  Recorder a, b;
  auto otherQueue = core::DispatchQueue::makeSerial("Other");
  a.attach(first, queue);
  b.attach(second, otherQueue);
  first.start(queue);
  second.start(otherQueue);
  env.runUntilIdle();
  // Each started monitor is counted separately by the control.
  EXPECT_EQ(control.activeMonitorCount(), 2u);

  first.cancel();
  first.start(queue);  // no restart after cancel
  control.setUnsatisfied();
  env.runUntilIdle();
  // The first monitor keeps only its first report: neither the start after cancel nor the later
  // change reaches it.
  EXPECT_EQ(a.get().size(), 1u);
  EXPECT_EQ(b.get(), (std::vector<Path>{Path::satisfied(), Path::unsatisfied()}));
  EXPECT_TRUE(b.allOnQueue);
  // Cancel drops the first monitor from the count, and the second start does not add it back.
  EXPECT_EQ(control.activeMonitorCount(), 1u);
}

TEST_F(PathMonitorTest, ForcedStateOverridesTheSourceUntilCleared) {
  network::PathMonitor monitor;
  Recorder rec;
  rec.attach(monitor, queue);
  monitor.start(queue);
  // Trace: false reports unsatisfied, the wlan0 change is masked, true reports satisfied over
  // "override", and clearing reports the masked wlan0 path.
  network::setForcedState(false);
  control.setSatisfied("wlan0");  // hidden by the override
  network::setForcedState(true);
  network::setForcedState(std::nullopt);
  env.runUntilIdle();
  const std::vector<Path> expected = {Path::satisfied("en0"), Path::unsatisfied(), Path::satisfied("override"),
                                      Path::satisfied("wlan0")};
  EXPECT_EQ(rec.get(), expected);
  // After clearing, the underlying path is the one the source last set, wlan0.
  EXPECT_EQ(network::currentSystemPath(), Path::satisfied("wlan0"));
}

// Many changes from several threads while the monitor runs: the last report is the last path.
TEST_F(PathMonitorTest, ConcurrentChangesEndOnTheLastPath) {
  network::PathMonitor monitor;
  Recorder rec;
  rec.attach(monitor, queue);
  monitor.start(queue);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Even steps set satisfied over "if" plus the thread number and odd steps set unsatisfied,
      // so the four threads interleave unpredictably.
      for (int i = 0; i < 50; ++i) i % 2 ? control.setUnsatisfied() : control.setSatisfied("if" + std::to_string(t));
    });
  for (auto& t : threads) t.join();
  control.setSatisfied("final");
  env.runUntilIdle();
  auto paths = rec.get();
  ASSERT_FALSE(paths.empty());
  // Only the end state and the lack of repeats are checked, because the order between threads is
  // not fixed.
  EXPECT_EQ(paths.back(), Path::satisfied("final"));
  for (size_t i = 1; i < paths.size(); ++i) EXPECT_NE(paths[i], paths[i - 1]);
}

// The host back end: only what the machine says is compared, never whether it has a network.
TEST(HostPathMonitorTest, FirstReportMatchesTheRouteTable) {
  testing::TaskEnvironment env;
  // The route table read directly serves as the expected value, so the test holds with or without
  // a network.
  auto expected = network::NetlinkWatcher::readCurrentPath();
  if (!expected) GTEST_SKIP() << "no route socket here";
  auto queue = core::DispatchQueue::makeSerial("NetworkMonitor");
  Recorder rec;
  {
    // This monitor is destroyed at the end of the block, before the next one is made.
    network::PathMonitor monitor;
    rec.attach(monitor, queue);
    monitor.start(queue);
    env.runUntilIdle();
    ASSERT_EQ(rec.get().size(), 1u);
    EXPECT_EQ(rec.get().front(), *expected);
  }
  // The watcher stops with the last monitor; a new one starts it again.
  network::PathMonitor again;
  Recorder rec2;
  rec2.attach(again, queue);
  again.start(queue);
  env.runUntilIdle();
  // A single first report shows the new monitor gets a path again after the earlier one is gone.
  EXPECT_EQ(rec2.get().size(), 1u);
}

}  // namespace
