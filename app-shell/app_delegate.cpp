/*
 * Handles launch and activation. Launch restores the stored login flag, starts connectivity
 * monitoring, runs any registered video-list prefetch, refreshes permissions and asks for
 * notification authorization, scheduling daily notifications when it is granted. Each activation
 * queues a check that presents the app-open screen over the top-most screen once the splash has
 * finished and the open-ad entry is not off. installConfigurationLoadedSteps wires configuration
 * replies to the ad preload and splash routing, and request failures to splash routing alone.
 */
#include "app-shell/app_delegate.h"

#include <mutex>
#include <optional>

#include "app-shell/ads/ads_preload.h"
#include "app-shell/ads/open_ad_vc.h"
#include "app-shell/config/api_manager.h"
#include "app-shell/config/app_flags.h"
#include "app-shell/config/config_entries.h"
#include "app-shell/defualt_notification_manager.h"
#include "app-shell/network_manager.h"
#include "app-shell/permission_manager.h"
#include "app-shell/splash_vc.h"
#include "app-shell/top_view_controller.h"
#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/foundation/user_defaults.h"
#include "platform/notifications/user_notification_center.h"
#include "platform/ui/controller_hierarchy.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/window.h"

namespace lumora {
namespace {

std::mutex& prefetchMutex() {
  // The mutex and the slot are heap-allocated and never destroyed, so both stay usable during
  // static destruction.
  static auto* m = new std::mutex();
  return *m;
}

std::function<void()>& prefetchSlot() {
  static auto* slot = new std::function<void()>();
  return *slot;
}

}  // namespace

bool AppDelegate::didFinishLaunchingWithOptions(ui::Application&, const ui::LaunchOptions&) {
  core::print("WELCOME TO LUMORA");

  auto& defaults = foundation::UserDefaults::standard();
  isLogin.store(defaults.boolForKey("isLogin"));
  // Writing back the value just read stores false when the key was absent, so the key exists from
  // then on.
  defaults.set(isLogin.load(), "isLogin");

  NetworkManager::shared()->startMonitoring();

  startLaunchRequests();
  return true;
}

void AppDelegate::startLaunchRequests() {
  std::function<void()> prefetch;
  {
    std::lock_guard lock(prefetchMutex());
    // The prefetch is copied under the lock and run outside it, so a prefetch that calls
    // setVideoListPrefetch does not deadlock on the non-recursive mutex.
    prefetch = prefetchSlot();
  }
  // Nothing runs when no prefetch was set before launch.
  if (prefetch) prefetch();

  PermissionManager::shared()->refreshAllPermissions();

  notifications::UserNotificationCenter::current().requestAuthorization(
      notifications::badge | notifications::sound | notifications::alert,
      [](bool granted, core::OptionalError error) { notificationAuthorizationResult(granted, error); });
}

void AppDelegate::notificationAuthorizationResult(bool granted, const core::OptionalError&) {
  // Without a grant nothing is scheduled, and the error argument is ignored in either case.
  if (!granted) {
    core::print("🛑 Notification permission denied");
    return;
  }
  DefualtNotificationManager::shared()->scheduleDailyNotifications();
}

void AppDelegate::setVideoListPrefetch(std::function<void()> prefetch) {
  std::lock_guard lock(prefetchMutex());
  prefetchSlot() = std::move(prefetch);
}

void AppDelegate::applicationDidBecomeActive(ui::Application& application) {
  ui::ApplicationDelegate::applicationDidBecomeActive(application);
  std::weak_ptr<AppDelegate> weak = std::static_pointer_cast<AppDelegate>(shared_from_this());
  // The check is queued rather than run inline, so it happens after the activation callback
  // returns.
  core::DispatchQueue::main()->async([weak] {
    if (auto self = weak.lock()) self->presentAppOpenAdIfNeeded();
  });
}

std::shared_ptr<ui::ViewController> AppDelegate::firstWindowRootViewController() const {
  auto windows = ui::Application::shared().windows();
  // The root comes from the first window, not the key window, and with no windows nothing is
  // presented.
  return windows.empty() ? nullptr : windows.front()->rootViewController();
}

void AppDelegate::presentAppOpenAdIfNeeded() {
  // Only status 0 blocks the screen, so any other status value lets it show.
  if (openAds().status == 0 || !splashFinished.load()) return;
  auto root = firstWindowRootViewController();
  auto top = topViewController(root);
  if (!top) return;
  // No guard against one already showing: a quick second activation stacks a second screen.
  auto screen = ui::Storyboard::named("Main")->instantiateViewController(OpenAdVC::kStoryboardIdentifier);
  if (!screen) return;
  screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  // The screen is presented unanimated and full-screen, so it covers the current screen at once.
  top->present(screen, false);
}

void installConfigurationLoadedSteps() {
  NetworkManager::setConfigurationLoadedHook([] {
    // Both steps run on every configuration reply, with the ad preload scheduled before splash
    // routing.
    scheduleAdsLoad();
    SplashVC::configurationLoaded();
  });
  // A splash waiting for a reply that cannot come (no address, transport failure) routes too.
  ApiManager::setRequestFailedHook([] { SplashVC::configurationLoaded(); });
}

void registerAppDelegateClass() {
  static std::once_flag once;
  // call_once ensures that repeated registration calls register the factory only once.
  std::call_once(once, [] {
    ui::Application::registerDelegateClass(AppDelegate::kClassName,
                                           [] { return std::make_shared<AppDelegate>(); });
  });
}

}  // namespace lumora
