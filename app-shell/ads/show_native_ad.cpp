/*
 * Serves one native-ad slot request on the native counter shared by all slots and reports a
 * skipped turn as a failure. On a due turn it shows any ad the manager already holds at once. It
 * then starts a fresh load whose completion displays the new ad in the same container.
 */
#include "app-shell/ads/show_native_ad.h"

#include "app-shell/ads/ad_counters.h"
#include "app-shell/config/app_flags.h"
#include "app-shell/config/config_entries.h"
#include "platform/core/log.h"

namespace lumora {

void showNativeAd(const std::shared_ptr<ui::View>& container, const std::shared_ptr<ui::ViewController>& from,
                  const std::shared_ptr<NativeManager>& manager, int tag) {
  int64_t counter = nativeAdCounter.load();
  core::print("Native Count:: " + std::to_string(counter));
  if (!manager) return;
  auto screen = std::dynamic_pointer_cast<NativeManagerDelegate>(from);
  manager->tag = tag;
  if (container) container->setTag(tag);

  Ads entry = nativeAds();
  if (!isFrequencyTurnDue(counter, entry.count)) {
    nativeAdCounter = counter + 1;
    // A skipped turn still tells the screen that the slot failed.
    if (screen) screen->nativeAdDidFail(tag);
    return;
  }
  core::print("Native get load...");
  nativeAdCounter = 1;
  // When the entry is off or ads are disabled, the turn is spent and the screen receives no
  // callback.
  if (entry.status != 1 || !isShowAds.load()) return;

  if (manager->NATIVE_ADS) {
    manager->display(manager->NATIVE_ADS, container, screen, tag);
  } else if (screen) {
    screen->nativeAdDidFail(tag);
  }

  // Weak references: the screen owns the manager, which keeps this completion.
  std::weak_ptr<NativeManager> weakManager = manager;
  std::weak_ptr<ui::View> weakContainer = container;
  std::weak_ptr<NativeManagerDelegate> weakScreen = screen;
  // Each call replaces the stored completion, so only the latest request's container receives the
  // ad.
  manager->loadNativeAd(from, [weakManager, weakContainer, weakScreen, tag](std::shared_ptr<ads::NativeAd> ad) {
    auto m = weakManager.lock();
    auto c = weakContainer.lock();
    if (!m || !c) return;
    m->display(ad, c, weakScreen.lock(), tag);
  });
}

}  // namespace lumora
