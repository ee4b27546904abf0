#pragma once
// The online-video screens on the test platform: the real "Main" storyboard's tab bar in a key
// window, the link-download service and the media it points at on a loopback server, the photo
// library and Documents in the test's home folder, and a scripted web engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "online-video/api/download_model.h"
#include "online-video/download/download_vc.h"
#include "online-video/home_vc.h"
#include "platform/testing/loopback_server.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "platform/web/scripted_engine.h"

namespace lumora::test {

inline constexpr const char* kSearchEngine = "https://search.test";

class OnlineVideoTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // The tab bar as the key window's root, shown.
  void showTabs();
  std::shared_ptr<ui::TabBarController> tabs() const;
  std::shared_ptr<ui::NavigationController> homeNavigation() const;
  std::shared_ptr<HomeVC> home() const;
  // The sheet presented over the tabs, if it is a download sheet.
  std::shared_ptr<DownloadVC> sheet() const;
  // Lets an animated transition end.
  void settleTransition();

  // A link reply whose first media file is `mediaURL`.
  static DownloadModel modelFor(const std::string& mediaURL);
  std::string url(const std::string& path) const { return server.baseUrl() + path; }
  // A small real video's bytes.
  std::string clipBytes();

  static std::vector<std::filesystem::path> documents();
  static std::vector<std::filesystem::path> library();
  static std::string read(const std::filesystem::path& file);
  // The banner's text, or nothing when no banner is up.
  static std::optional<std::string> bannerText();

  testing::TaskEnvironment env;
  testing::LoopbackServer server;
  std::shared_ptr<web::ScriptedEngine> webEngine;
  std::shared_ptr<ui::Window> window = ui::Window::make();
  std::shared_ptr<ui::ViewController> root;
};

}  // namespace lumora::test
