#include "app-shell/network_manager.h"

#include "app-shell/config/app_flags.h"
#include "launch_fixture.h"
#include "platform/core/module_state.h"
#include "platform/core/run_loop.h"
#include "platform/foundation/settings.h"
#include "platform/ui/controller_hierarchy.h"
#include "platform/ui/font.h"

namespace lumora::test {
namespace {

using network::Path;

class NetworkManagerTest : public LaunchTest {
 protected:
  std::shared_ptr<NetworkManager> manager = NetworkManager::shared();

  // Starts with a usable network and waits for the first configuration reply.
  void startOnline() {
    showWindow();
    manager->startMonitoring();
    ASSERT_TRUE(waitForLoaded(1));
    settle();
  }
  void goOffline() {
    control.setUnsatisfied();
    settle();
    ASSERT_EQ(internetScreens().size(), 1u);
  }
  // Runs the main queue's tasks one at a time, after the monitor's queue has delivered.
  void runMainTasks(int n) {
    for (int i = 0; i < n; ++i) {
      core::BackgroundWork::waitUntilQuiet(std::chrono::seconds(10));
      ASSERT_TRUE(core::RunLoop::main().runOneDueTask());
    }
  }
  void expectOfflineState() {
    EXPECT_EQ(internetScreens().size(), 1u);
    EXPECT_EQ(manager->noInternetConnectionVC(), internetScreens().empty() ? nullptr : internetScreens().front());
    EXPECT_FALSE(isApiCalled.load());
    EXPECT_FALSE(manager->isInternetAvailable());
  }
};

TEST_F(NetworkManagerTest, FirstUsableReportFetchesTheConfiguration) {
  startOnline();
  EXPECT_EQ(configRequests(), 1u);
  EXPECT_TRUE(isApiCalled.load());
  EXPECT_TRUE(internetScreens().empty());
  EXPECT_EQ(manager->monitor().queue()->label(), "NetworkMonitor");
}

TEST_F(NetworkManagerTest, LosingTheNetworkCoversTheTopScreenOnce) {
  startOnline();
  auto pushed = std::make_shared<RecordingVC>("HomeVC");
  nav->pushViewController(pushed, false);
  settle();
  control.setUnsatisfied();
  settle();
  auto screens = internetScreens();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0]->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
  EXPECT_EQ(ui::topMostViewController(window->rootViewController()), screens[0]);
  EXPECT_FALSE(isApiCalled.load());
  // Its two labels: the title over the message, in the medium face or the system font.
  ASSERT_EQ(screens[0]->lbl_connections.size(), 2u);
  EXPECT_EQ(screens[0]->lbl_connections[0]->font().pointSize(), 40);
  EXPECT_EQ(screens[0]->lbl_connections[1]->font().pointSize(), 14);

  control.setPath(Path(Path::Status::requiresConnection));  // lost again, no restoration between
  settle();
  EXPECT_EQ(internetScreens(), screens);
  expectOfflineState();
}

TEST_F(NetworkManagerTest, RestoringRemovesTheScreenRefreshesTheOneBelowAndFetchesAgain) {
  startOnline();
  goOffline();
  const int appearedBefore = screen->willAppearCount;
  control.setSatisfied("wlan0");
  settle();
  ASSERT_TRUE(waitForLoaded(2));
  EXPECT_TRUE(internetScreens().empty());
  EXPECT_EQ(manager->noInternetConnectionVC(), nullptr);
  EXPECT_GT(screen->willAppearCount, appearedBefore);
  EXPECT_TRUE(screen->lastWillAppearAnimated);
  EXPECT_EQ(configRequests(), 2u);
  EXPECT_TRUE(isApiCalled.load());

  // A usable report while already usable (another interface) fetches once more.
  control.setSatisfied("eth0");
  settle();
  ASSERT_TRUE(waitForLoaded(3));
  EXPECT_EQ(configRequests(), 3u);
}

// With a plain screen under it (no container forwarding appearance calls), the screen below is
// told it appears again by the platform's dismissal and once more by the no-internet screen itself.
TEST_F(NetworkManagerTest, TheNoInternetScreenRefreshesAPlainPresenterItself) {
  auto plain = std::make_shared<RecordingVC>("HomeVC");
  window = ui::Window::make();
  window->setRootViewController(plain);
  window->makeKeyAndVisible();
  env.runUntilIdle();
  manager->startMonitoring();
  ASSERT_TRUE(waitForLoaded(1));
  settle();
  goOffline();
  const int before = plain->willAppearCount;
  control.setSatisfied("wlan0");
  settle();
  EXPECT_TRUE(internetScreens().empty());
  EXPECT_EQ(plain->willAppearCount - before, 2);
}

TEST_F(NetworkManagerTest, OnlyHandledRepliesRunTheLoadedStep) {
  // A reply that does not decode still counts as handled; a refused connection does not.
  server.reply("POST", "/tarvendi/multiApp/api/app_detail", testing::ScriptedReply::json("<html>oops</html>", 200));
  startOnline();
  EXPECT_EQ(loaded->load(), 1);

  foundation::Settings::shared().setOverride(foundation::setting::kConfigBaseUrl,
                                             "http://127.0.0.1:" + std::to_string(testing::LoopbackServer::unusedPort()));
  control.setSatisfied("wlan0");
  settle();
  ASSERT_TRUE(env.runUntil([&] { return env.log().contains("Error: 🔴"); }));
  env.runUntilIdle();
  EXPECT_EQ(loaded->load(), 1);
  EXPECT_TRUE(isApiCalled.load());
}

// A network that comes back and drops again before the main queue has caught up must leave the
// no-internet screen up and the configuration not requested, whatever the interleaving.
TEST_F(NetworkManagerTest, AFlapNeverActsOnTheStaleRestoration) {
  startOnline();
  goOffline();
  const size_t requestsBefore = configRequests();

  // Both reports reach the main queue before any of their work runs.
  control.setSatisfied("wlan0");
  control.setUnsatisfied();
  settle();
  expectOfflineState();

  // The restoration has run (hide and fetch queued) when the loss arrives.
  control.setSatisfied("wlan0");
  runMainTasks(1);
  control.setUnsatisfied();
  settle();
  expectOfflineState();

  // The screen is already going away when the loss arrives; the fetch must not follow.
  control.setSatisfied("wlan0");
  runMainTasks(2);
  control.setUnsatisfied();
  settle();
  expectOfflineState();

  env.runUntilIdle();
  EXPECT_EQ(configRequests(), requestsBefore);

  // And a real restoration afterwards still works.
  control.setSatisfied("wlan0");
  settle();
  ASSERT_TRUE(waitForLoaded(2));
  settle();
  EXPECT_TRUE(internetScreens().empty());
  EXPECT_TRUE(isApiCalled.load());
}

TEST_F(NetworkManagerTest, AScreenDroppedByARootSwitchCountsAsAbsent) {
  startOnline();
  goOffline();
  auto newRoot = std::make_shared<RecordingVC>("TabBarController");
  window->setRootViewController(newRoot);
  settle();
  EXPECT_TRUE(internetScreens().empty());

  control.setPath(Path(Path::Status::requiresConnection));  // still offline
  settle();
  ASSERT_EQ(internetScreens().size(), 1u);
  EXPECT_EQ(newRoot->presentedViewController(), internetScreens().front());

  // Same when the network comes back after the switch: the held screen is simply let go.
  window->setRootViewController(std::make_shared<RecordingVC>("PolicyVC"));
  control.setSatisfied("wlan0");
  settle();
  ASSERT_TRUE(waitForLoaded(2));
  EXPECT_EQ(manager->noInternetConnectionVC(), nullptr);
}

// A sheet that closes itself (a failed download) takes the screen presented over it along; while
// the network is still gone the same screen goes back over what is on top now.
TEST_F(NetworkManagerTest, AScreenTakenAwayWithItsPresenterComesBackWhileOffline) {
  startOnline();
  auto sheet = std::make_shared<RecordingVC>("DownloadVC");
  nav->present(sheet, true);
  settle();
  goOffline();
  auto held = manager->noInternetConnectionVC();
  EXPECT_EQ(sheet->presentedViewController(), held);

  nav->dismiss(true);  // the sheet is closed through its presenter, with what lies over it
  settle();
  settle();
  ASSERT_EQ(internetScreens().size(), 1u);
  EXPECT_EQ(internetScreens().front(), held);
  EXPECT_EQ(nav->presentedViewController(), held);
  expectOfflineState();

  control.setSatisfied("wlan0");
  settle();
  ASSERT_TRUE(waitForLoaded(2));
  env.runUntilIdle();
  env.fastForwardBy(core::seconds(5));
  EXPECT_TRUE(internetScreens().empty());
  EXPECT_EQ(manager->noInternetConnectionVC(), nullptr);
}

TEST_F(NetworkManagerTest, WithoutAKeyWindowNothingIsPresentedOrHeld) {
  manager->startMonitoring();
  ASSERT_TRUE(waitForLoaded(1));
  control.setUnsatisfied();
  settle();
  EXPECT_EQ(manager->noInternetConnectionVC(), nullptr);
  EXPECT_FALSE(isApiCalled.load());

  showWindow();
  control.setPath(Path(Path::Status::requiresConnection));
  settle();
  EXPECT_EQ(internetScreens().size(), 1u);
}

TEST_F(NetworkManagerTest, RestoringRemovesTheScreenWithWhatCoversIt) {
  startOnline();
  goOffline();
  auto cover = std::make_shared<RecordingVC>("OpenAdVC");
  cover->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  internetScreens().front()->present(cover, false);
  settle();
  control.setSatisfied("wlan0");
  settle();
  ASSERT_TRUE(waitForLoaded(2));
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  EXPECT_EQ(manager->noInternetConnectionVC(), nullptr);
}

TEST_F(NetworkManagerTest, AManagerThatIsGoneIgnoresLateReports) {
  showWindow();
  manager->startMonitoring();
  std::weak_ptr<NetworkManager> weak = manager;
  core::runResetHooks();  // the run ends: the shared manager is released
  manager.reset();
  control.setUnsatisfied();
  env.runUntilIdle();
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(internetScreens().empty());
}

}  // namespace
}  // namespace lumora::test
