#pragma once
// The app launched on the test platform: the real "Main" storyboard scenes, a configuration
// service on 127.0.0.1, the path monitor under test control and scripted ads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app-shell/splash_vc.h"
#include "platform/ads/scripted_backend.h"
#include "platform/network/test_path_control.h"
#include "platform/testing/loopback_server.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace lumora::test {

// A configuration reply: app-open entry {openStatus, 0, "open-unit"}, banner {bannerStatus,
// bannerCount, "banner-unit"}, native off, interstitial on every tap; `latest` decides isShowAds.
std::string configReply(int openStatus, const std::string& latest = "9.9", int bannerStatus = 1, int bannerCount = 1);

class StartupTest : public ::testing::Test {
 protected:
  StartupTest();

  void serveConfig(const std::string& body);
  // The platform's application main with our delegate; the window it made is `window`.
  void launch();
  // Waits (real time) until the configuration reply has been stored and handled.
  bool waitForConfig();
  // Moves the virtual clock to the splash's four-second mark.
  void reachTheMark();

  std::shared_ptr<ui::NavigationController> startNavigation() const;
  std::shared_ptr<SplashVC> splash() const;
  std::string rootClass() const;
  // Class names of the presentation chain above the root, bottom first.
  std::vector<std::string> presented() const;
  size_t fadeCount() const;

  testing::TaskEnvironment env;
  network::TestPathControl control;
  testing::LoopbackServer server;
  ads::ScriptedAds ads;
  std::shared_ptr<ui::Window> window;
};

}  // namespace lumora::test
