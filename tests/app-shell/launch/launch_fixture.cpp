/*
 * Implements the LaunchTest fixture. The constructor registers the no-internet scene, scripts the
 * configuration endpoint with a valid reply, and points the configuration base URL at the loopback
 * server. It also installs a hook that bumps the shared loaded counter, which the destructor
 * removes. showWindow, settle, waitForLoaded and internetScreens drive and inspect the window
 * through the task environment.
 */
#include "launch_fixture.h"

#include "app-shell/network_manager.h"
#include "platform/foundation/settings.h"
#include "platform/ui/controller_hierarchy.h"
#include "resources/scenes/internet_vc_scene.h"

namespace lumora::test {

std::string validConfigReply() {
  std::string entries;
  // Seventeen identical entries. The expression i ? "," : "" puts a comma before every entry but
  // the first.
  for (int i = 0; i < 17; ++i) entries += std::string(i ? "," : "") + R"({"status":1,"count":2,"link":"x"})";
  return R"({"data":[)" + entries + "]}";
}

LaunchTest::LaunchTest() {
  registerInternetVCScene();
  server.reply("POST", "/tarvendi/multiApp/api/app_detail", testing::ScriptedReply::json(validConfigReply()));
  foundation::Settings::shared().setOverride(foundation::setting::kConfigBaseUrl, server.baseUrl());
  // The lambda holds its own copy of the shared_ptr, so the counter stays alive even if the hook
  // fires after the fixture is destroyed.
  NetworkManager::setConfigurationLoadedHook([loaded = loaded] { ++*loaded; });
}

// Removed so that later tests do not bump a finished fixture's counter.
LaunchTest::~LaunchTest() { NetworkManager::setConfigurationLoadedHook(nullptr); }

void LaunchTest::showWindow() {
  screen = std::make_shared<RecordingVC>("SplashVC");
  nav = std::make_shared<ui::NavigationController>(screen);
  window = ui::Window::make();
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  env.runUntilIdle();
}

void LaunchTest::settle() {
  env.runUntilIdle();
  env.fastForwardBy(ui::kTransitionDuration);
}

bool LaunchTest::waitForLoaded(int count) {
  return env.runUntil([&] { return loaded->load() >= count; });
}

std::vector<std::shared_ptr<InternetVC>> LaunchTest::internetScreens() const {
  std::vector<std::shared_ptr<InternetVC>> found;
  // Each controller in the presentation chain from the root is tried as an InternetVC, and matches
  // are kept in chain order.
  for (auto& vc : ui::presentationChain(window ? window->rootViewController() : nullptr))
    if (auto internet = std::dynamic_pointer_cast<InternetVC>(vc)) found.push_back(internet);
  return found;
}

}  // namespace lumora::test
