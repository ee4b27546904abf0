/*
 * Sets up every start-up test. The app's scenes, nibs, storyboard and delegate class are
 * registered once per process. A default configuration reply is served from the loopback server,
 * and the configuration base URL is pointed at that server. `launch` runs the platform's
 * application main and keeps its key window. The other helpers read that window's root, navigation
 * stack and presentation chain, or count fade transitions on its layer, so they assume `window`
 * has been set.
 */
#include "startup_fixture.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "app-shell/app_delegate.h"
#include "app-shell/config/config_entries.h"
#include "platform/foundation/settings.h"
#include "platform/ui/application.h"
#include "platform/ui/controller_hierarchy.h"
#include "platform/ui/layer.h"
#include "resources/launch_wiring.h"
#include "resources/nibs/google_native_ads_custome_view4_nib.h"
#include "resources/resources.h"
#include "resources/scenes/internet_vc_scene.h"
#include "resources/scenes/open_ad_vc_scene.h"
#include "resources/scenes/setting_vc_scene.h"
#include "resources/scenes/startup_scenes.h"

namespace lumora::test {
namespace {

// One configuration entry with the three keys the reply uses.
nlohmann::json entry(int status, int count, const std::string& link) {
  return {{"status", status}, {"count", count}, {"link", link}};
}

void registerBundle() {
  static std::once_flag once;
  // Fixtures are built once per test, but the registrations must happen only once, so they run
  // under `call_once`.
  std::call_once(once, [] {
    registerAssetCatalog();
    registerInternetVCScene();
    registerOpenAdVCScene();
    registerGoogleNativeAdsCustomeView4Nib();
    registerStartupScenes();
    registerSettingVCScene();
    registerSettingTVCNib();
    registerMainStoryboard();
    registerLaunchWiring();
    registerAppDelegateClass();
  });
}

}  // namespace

// Seventeen zeroed entries, with slots 0–3 and 14 filled. For example, `configReply(0)` gives
// app-open {0, 0, "open-unit"}, interstitial {1, 1}, banner {1, 1}, native {0, 1} and `latest`
// "9.9" in slot 14's link.
std::string configReply(int openStatus, const std::string& latest, int bannerStatus, int bannerCount) {
  nlohmann::json data = nlohmann::json::array();
  for (int i = 0; i < 17; ++i) data.push_back(entry(0, 0, ""));
  data[0] = entry(openStatus, 0, "open-unit");
  data[1] = entry(1, 1, "interstitial-unit");
  data[2] = entry(bannerStatus, bannerCount, "banner-unit");
  data[3] = entry(0, 1, "native-unit");
  data[14] = entry(1, 0, latest);
  return nlohmann::json{{"data", data}}.dump();
}

StartupTest::StartupTest() {
  registerBundle();
  // The reply is in place before the base URL points at the server, so the first request finds it.
  serveConfig(configReply(0));
  foundation::Settings::shared().setOverride(foundation::setting::kConfigBaseUrl, server.baseUrl());
}

void StartupTest::serveConfig(const std::string& body) {
  server.reply("POST", "/tarvendi/multiApp/api/app_detail", testing::ScriptedReply::json(body));
}

void StartupTest::launch() {
  // A failed assertion returns from `launch` alone and leaves `window` as it was.
  ASSERT_EQ(ui::launchApplication(0, nullptr, std::nullopt, AppDelegate::kClassName), 0);
  window = ui::Application::shared().keyWindow();
  ASSERT_TRUE(window);
}

bool StartupTest::waitForConfig() {
  // Both app-open statuses store the "open-unit" link, so this works for any reply from
  // `configReply`. The idle run afterwards lets the work queued after storage finish.
  bool stored = env.runUntil([] { return configEntries().openAds.link == std::optional<std::string>("open-unit"); });
  env.runUntilIdle();
  return stored;
}

// Advances by `kRouteDelay` from the current virtual time, so it only lands on the mark when
// called at launch time.
void StartupTest::reachTheMark() { env.fastForwardBy(SplashVC::kRouteDelay); }

std::shared_ptr<ui::NavigationController> StartupTest::startNavigation() const {
  return std::dynamic_pointer_cast<ui::NavigationController>(window ? window->rootViewController() : nullptr);
}

std::shared_ptr<SplashVC> StartupTest::splash() const {
  auto nav = startNavigation();
  if (!nav || nav->viewControllers().empty()) return nullptr;
  // Looks at the front of the stack, so the splash is still found after others are pushed over it.
  return std::dynamic_pointer_cast<SplashVC>(nav->viewControllers().front());
}

std::string StartupTest::rootClass() const {
  auto root = window ? window->rootViewController() : nullptr;
  return root ? root->className() : "";
}

std::vector<std::string> StartupTest::presented() const {
  std::vector<std::string> names;
  auto chain = ui::presentationChain(window ? window->rootViewController() : nullptr);
  // Starts at 1 to leave out the root itself.
  for (size_t i = 1; i < chain.size(); ++i) names.push_back(chain[i]->className());
  return names;
}

size_t StartupTest::fadeCount() const {
  size_t fades = 0;
  for (const auto& t : window->layer()->addedTransitions())
    if (t.type == ui::Transition::Type::Fade && t.duration == 0.5) ++fades;
  return fades;
}

}  // namespace lumora::test
