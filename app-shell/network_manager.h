#pragma once
// The connectivity monitor. It watches the network path for the whole run: every usable path
// removes the no-internet screen and fetches the remote configuration again; every lost path
// clears the configuration-requested flag and covers the top-most screen with the no-internet
// screen (only one at a time).
//
// Threads: path reports arrive on the serial queue "NetworkMonitor", where isInternetAvailable is
// written; everything that touches screens, isApiCalled or the held screen runs on the main queue.
// A deferred hide or fetch checks the latest path first, so a report that a newer one has
// overtaken never removes the screen or marks the configuration requested.
//
// Every restoration that still holds when it is handled posts kConnectionRestored on the main
// thread, so what waits for the network (a page whose load failed offline) can carry on.
#include <atomic>
#include <functional>
#include <memory>

#include "app-shell/internet_vc.h"
#include "platform/core/dispatch.h"
#include "platform/network/path_monitor.h"

namespace lumora {

class NetworkManager : public std::enable_shared_from_this<NetworkManager> {
 public:
  // Posted to the default notification centre, on the main thread, when a usable path is back.
  static constexpr const char* kConnectionRestored = "NetworkManager.connectionRestored";

  // Built on first use and kept for the whole run.
  static std::shared_ptr<NetworkManager> shared();

  virtual ~NetworkManager() = default;

  // Main thread: gives the monitor the update handler (holding a non-owning reference to the
  // manager) and starts it on the "NetworkMonitor" queue. The first report comes soon after.
  void startMonitoring();
  // On the monitor's queue.
  void handlePathUpdate(const network::Path& path);
  // Main thread.
  void handleConnectionLost();
  void handleConnectionRestored();
  void fetchRemoteConfiguration();
  virtual void showNoInternetScreen();
  virtual void hideNoInternetScreen();
  // On the network callback queue, after each handled configuration reply.
  void remoteConfigurationLoaded();

  // Runs in remoteConfigurationLoaded(); the advertising service installs its preload here.
  // Kept for the whole process (not reset between tests); nullptr removes it.
  static void setConfigurationLoadedHook(std::function<void()> hook);

  bool isInternetAvailable() const { return isInternetAvailable_.load(); }
  // Main thread.
  std::shared_ptr<InternetVC> noInternetConnectionVC() const { return noInternetConnectionVC_; }
  network::PathMonitor& monitor() { return monitor_; }
  const std::shared_ptr<core::DispatchQueue>& queue() const { return queue_; }

 protected:
  NetworkManager();

 private:
  // The held screen was dismissed with what it was presented over while the network is still
  // gone: it goes back over whatever is on top now.
  void showNoInternetScreenAgain(const std::shared_ptr<InternetVC>& screen);

  network::PathMonitor monitor_;
  std::shared_ptr<core::DispatchQueue> queue_;
  std::atomic<bool> isInternetAvailable_{true};
  std::shared_ptr<InternetVC> noInternetConnectionVC_;
};

}  // namespace lumora
