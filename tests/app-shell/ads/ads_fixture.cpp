/*
 * Support code for the ad tests. SlotScreen builds hidden native-ad slots, each paired with its
 * own NativeManager, and records delegate callbacks as "load N" or "fail N" while showing or
 * hiding the slot at that index. AdsTest registers the open-ad scene and the native card nib,
 * allows ads, and changes one configuration entry at a time by reading, editing and storing the
 * whole set.
 */
#include "ads_fixture.h"

#include "app-shell/config/app_flags.h"
#include "app-shell/config/config_entries.h"
#include "app-shell/network_manager.h"
#include "resources/nibs/google_native_ads_custome_view4_nib.h"
#include "resources/scenes/open_ad_vc_scene.h"

namespace lumora::test {

SlotScreen::SlotScreen(int slots) {
  for (int i = 0; i < slots; ++i) {
    // Slots are 300 tall and stacked 320 apart from y 100, so slot 1 starts at 420.
    auto slot = std::make_shared<ui::View>(ui::Rect{16, 100.0 + 320 * i, 358, 300});
    slot->setHidden(true);
    native.push_back(slot);
    objNative.push_back(std::make_shared<NativeManager>());
  }
}

void SlotScreen::nativeAdDidLoad(int tag) {
  events.push_back("load " + std::to_string(tag));
  // at() throws for a tag outside the slots this screen made.
  native.at(static_cast<size_t>(tag))->setHidden(false);
}

void SlotScreen::nativeAdDidFail(int tag) {
  events.push_back("fail " + std::to_string(tag));
  native.at(static_cast<size_t>(tag))->setHidden(true);
}

AdsTest::AdsTest() {
  registerOpenAdVCScene();
  registerGoogleNativeAdsCustomeView4Nib();
  isShowAds = true;
}

// Clears any configuration-loaded hook a test installed, so it cannot fire in later tests.
AdsTest::~AdsTest() { NetworkManager::setConfigurationLoadedHook(nullptr); }

Ads AdsTest::entry(int64_t status, int64_t count, std::optional<std::string> link) {
  return Ads{status, count, std::move(link)};
}

void AdsTest::setInterstitial(Ads ads) {
  // Read, change one field, store: the other entries keep their current values.
  auto e = configEntries();
  e.interstitialAds = std::move(ads);
  storeConfigEntries(e);
}

void AdsTest::setNative(Ads ads) {
  auto e = configEntries();
  e.nativeAds = std::move(ads);
  storeConfigEntries(e);
}

void AdsTest::setOpen(Ads ads) {
  auto e = configEntries();
  e.openAds = std::move(ads);
  storeConfigEntries(e);
}

void AdsTest::showWindow() {
  root = std::make_shared<ui::ViewController>();
  window = ui::Window::make();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  // Lets the window's queued setup run before the test acts on it.
  env.runUntilIdle();
}

std::vector<std::shared_ptr<ui::ViewController>> AdsTest::presented() const {
  std::vector<std::shared_ptr<ui::ViewController>> chain;
  // Walks up the presented chain from the root; the result is empty with no root or nothing
  // presented.
  for (auto c = root ? root->presentedViewController() : nullptr; c; c = c->presentedViewController()) chain.push_back(c);
  return chain;
}

}  // namespace lumora::test
