#include "app-shell/network_manager.h"

#include <mutex>

#include "app-shell/config/api_manager.h"
#include "app-shell/config/app_flags.h"
#include "app-shell/splash_vc.h"
#include "app-shell/top_view_controller.h"
#include "platform/core/module_state.h"
#include "platform/core/notification_center.h"
#include "platform/ui/application.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/window.h"

namespace lumora {
namespace {

struct Shared {
  std::mutex mutex;
  std::shared_ptr<NetworkManager> manager;
  std::function<void()> loadedHook;
};

Shared& shared() {
  static Shared* s = new Shared();
  return *s;
}

// Each test starts like a new run: the next use builds a new manager. The old one's monitor stops
// when its last reference goes.
const bool networkManagerResetRegistered = core::registerResetHook([] {
  std::shared_ptr<NetworkManager> old;
  {
    std::lock_guard lock(shared().mutex);
    old.swap(shared().manager);
  }
  if (old) old->monitor().cancel();
});

}  // namespace

NetworkManager::NetworkManager() : queue_(core::DispatchQueue::makeSerial("NetworkMonitor")) {}

std::shared_ptr<NetworkManager> NetworkManager::shared() {
  std::lock_guard lock(lumora::shared().mutex);
  auto& manager = lumora::shared().manager;
  if (!manager) {
    struct Made : NetworkManager {};
    manager = std::make_shared<Made>();
  }
  return manager;
}

void NetworkManager::setConfigurationLoadedHook(std::function<void()> hook) {
  std::lock_guard lock(lumora::shared().mutex);
  lumora::shared().loadedHook = std::move(hook);
}

void NetworkManager::startMonitoring() {
  std::weak_ptr<NetworkManager> weak = weak_from_this();
  monitor_.setPathUpdateHandler([weak](const network::Path& path) {
    if (auto self = weak.lock()) self->handlePathUpdate(path);
  });
  monitor_.start(queue_);
}

void NetworkManager::handlePathUpdate(const network::Path& path) {
  isInternetAvailable_.store(path.status() == network::Path::Status::satisfied);
  if (isInternetAvailable_.load()) {
    core::onMain(weak_from_this(), [](NetworkManager& self) { self.handleConnectionRestored(); });
  } else {
    core::onMain(weak_from_this(), [](NetworkManager& self) { self.handleConnectionLost(); });
  }
}

void NetworkManager::handleConnectionLost() {
  isApiCalled.store(false);
  showNoInternetScreen();
  // No reply can come now: a splash still waiting for one routes under the no-internet screen.
  SplashVC::configurationLoaded();
}

void NetworkManager::handleConnectionRestored() {
  hideNoInternetScreen();
  // A lost report that overtook this one rules: nothing is told until the next restoration.
  if (isInternetAvailable()) core::NotificationCenter::defaultCenter().post(kConnectionRestored);
  std::weak_ptr<NetworkManager> weak = weak_from_this();
  core::DispatchQueue::main()->asyncAfter(core::Duration::zero(), [weak] {
    auto self = weak.lock();
    // The network went away again since this report: the lost report rules.
    if (!self || !self->isInternetAvailable()) return;
    self->fetchRemoteConfiguration();
  });
}

void NetworkManager::fetchRemoteConfiguration() {
  isApiCalled.store(true);
  std::weak_ptr<NetworkManager> weak = weak_from_this();
  ApiManager::shared().fetchAdsConfig([weak] {
    if (auto self = weak.lock()) self->remoteConfigurationLoaded();
  });
}

void NetworkManager::remoteConfigurationLoaded() {
  std::function<void()> hook;
  {
    std::lock_guard lock(lumora::shared().mutex);
    hook = lumora::shared().loadedHook;
  }
  if (hook) hook();
}

void NetworkManager::showNoInternetScreen() {
  auto window = ui::Application::shared().keyWindow();
  auto top = topViewController(window ? window->rootViewController() : nullptr);
  if (!top) return;
  // A held screen that is no longer presented (a root switch dropped it) does not count.
  if (noInternetConnectionVC_ && noInternetConnectionVC_->isPresented()) return;
  noInternetConnectionVC_.reset();
  auto screen = std::dynamic_pointer_cast<InternetVC>(
      ui::Storyboard::named("Main")->instantiateViewController(InternetVC::kStoryboardIdentifier));
  if (!screen) return;
  screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  std::weak_ptr<NetworkManager> weak = weak_from_this();
  std::weak_ptr<InternetVC> weakScreen = screen;
  // A later turn, so the dismissal that took it away has finished and its presenter is free.
  screen->onDismissed = [weak, weakScreen] {
    core::DispatchQueue::main()->async([weak, weakScreen] {
      auto self = weak.lock();
      auto dismissed = weakScreen.lock();
      if (self && dismissed) self->showNoInternetScreenAgain(dismissed);
    });
  };
  noInternetConnectionVC_ = screen;
  top->present(screen, true);
}

void NetworkManager::showNoInternetScreenAgain(const std::shared_ptr<InternetVC>& screen) {
  // Let go by hideNoInternetScreen(), replaced, back already, or the network is back.
  if (noInternetConnectionVC_ != screen || screen->isPresented() || isInternetAvailable()) return;
  auto window = ui::Application::shared().keyWindow();
  auto top = topViewController(window ? window->rootViewController() : nullptr);
  if (top) top->present(screen, true);
  // Nothing to present from: held no longer, so the next lost report shows a screen.
  if (!screen->isPresented()) noInternetConnectionVC_.reset();
}

void NetworkManager::hideNoInternetScreen() {
  if (!noInternetConnectionVC_) return;
  std::weak_ptr<NetworkManager> weak = weak_from_this();
  core::DispatchQueue::main()->async([weak, screen = noInternetConnectionVC_] {
    auto self = weak.lock();
    // The network went away again since this report: the screen stays.
    if (!self || !self->isInternetAvailable()) return;
    // Dismissed through its presenter, so a screen shown over it (an app-open screen) goes too
    // instead of being the only thing dismissed.
    if (auto presenter = screen->presentingViewController(); presenter && screen->isPresented()) {
      presenter->dismiss(true);
    } else {
      screen->dismiss(true);
    }
    if (self->noInternetConnectionVC_ == screen) self->noInternetConnectionVC_.reset();
  });
}

}  // namespace lumora
