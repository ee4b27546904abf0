#pragma once
// A running app shell on the test platform: a configuration service on 127.0.0.1, the path
// monitor under test control, and a key window whose screens record their appearance calls.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app-shell/internet_vc.h"
#include "platform/network/test_path_control.h"
#include "platform/testing/loopback_server.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace lumora::test {

// A screen that counts viewWillAppear calls and remembers whether the last was animated.
class RecordingVC : public ui::ViewController {
 public:
  explicit RecordingVC(std::string name = "RecordingVC") : name_(std::move(name)) {}
  std::string className() const override { return name_; }
  void viewWillAppear(bool animated) override {
    ui::ViewController::viewWillAppear(animated);
    ++willAppearCount;
    lastWillAppearAnimated = animated;
  }
  int willAppearCount = 0;
  bool lastWillAppearAnimated = false;

 private:
  std::string name_;
};

// A configuration reply the client stores: 17 entries, every ad on.
std::string validConfigReply();

class LaunchTest : public ::testing::Test {
 protected:
  LaunchTest();
  ~LaunchTest() override;

  // A key window showing a navigation controller with `screen` as its root.
  void showWindow();
  // Lets the monitor's queue and the main queue settle, then any animated transition end.
  void settle();
  // Waits (real time) until `count` configuration replies have been handled.
  bool waitForLoaded(int count);
  size_t configRequests() const { return server.requestCount(); }
  // The no-internet screens presented over the window's root right now.
  std::vector<std::shared_ptr<InternetVC>> internetScreens() const;

  testing::TaskEnvironment env;
  network::TestPathControl control;
  testing::LoopbackServer server;
  std::shared_ptr<std::atomic<int>> loaded = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<RecordingVC> screen;
  std::shared_ptr<ui::NavigationController> nav;
};

}  // namespace lumora::test
