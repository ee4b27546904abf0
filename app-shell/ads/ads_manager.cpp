/*
 * Runs the shared full-screen ad service; module state holds the singleton and the waiting
 * interstitial, and the reset hook clears both. loadInterstitial and loadOpenAd request ads from
 * the SDK. Their callbacks lock a weak reference, store the ad and make the manager its
 * full-screen delegate. Each showInterstitialIfNeeded call advances the interstitial counter and,
 * on a due turn, queues presentInterstitial. A dismissal clears the held interstitial and loads
 * the next one, while a failed presentation only clears it.
 */
#include "app-shell/ads/ads_manager.h"

#include "app-shell/ads/ad_counters.h"
#include "app-shell/config/app_flags.h"
#include "app-shell/config/config_entries.h"
#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/core/module_state.h"
#include "platform/ui/application.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace lumora {
namespace {

struct State {
  std::shared_ptr<AdsManager> manager;
  std::shared_ptr<ads::InterstitialAd> interstitial;
};

State& state() {
  // The state is heap-allocated and never freed, so it outlives static destruction; the reset hook
  // replaces its contents instead.
  static auto* s = new State();
  return *s;
}

// Assigning a fresh State drops both the singleton and the held interstitial, so the next shared()
// call builds a new manager.
[[maybe_unused]] const bool adsManagerResetRegistered = core::registerResetHook([] { state() = State(); });

// How the log shows an optional text.
std::string optionalText(const std::optional<std::string>& text) {
  // For example, a link abc logs as Optional("abc"), and no link logs as nil.
  return text ? "Optional(\"" + *text + "\")" : "nil";
}

}  // namespace

std::shared_ptr<AdsManager> AdsManager::shared() {
  if (!state().manager) {
    // The local subclass lets make_shared reach the protected constructor, which Made inherits
    // publicly.
    struct Made : AdsManager {};
    state().manager = std::make_shared<Made>();
  }
  return state().manager;
}

std::shared_ptr<ads::InterstitialAd> currentInterstitialAd() { return state().interstitial; }
void setCurrentInterstitialAd(std::shared_ptr<ads::InterstitialAd> ad) { state().interstitial = std::move(ad); }

void AdsManager::loadInterstitial() {
  // A held interstitial blocks reloading until a dismissal or a failed presentation clears it.
  if (currentInterstitialAd()) return;
  // A missing link loads with an empty unit ID.
  std::string link = interstitialAds().link.value_or("");
  core::print("ApiManager.shared.interstitialAds.link ::: " + link);
  std::weak_ptr<AdsManager> weak = weak_from_this();
  // The callback locks a weak reference, so an SDK reply that arrives after the manager is gone
  // (for example, after a reset) does nothing.
  ads::InterstitialAd::load(link, ads::Request{}, [weak](std::shared_ptr<ads::InterstitialAd> ad, core::OptionalError error) {
    auto self = weak.lock();
    if (!self) return;
    if (error) {
      // A failed load leaves no interstitial held, so the next loadInterstitial call tries again.
      setCurrentInterstitialAd(nullptr);
      core::print("if inter");
      core::print("Interstitial load error " + error->localizedDescription);
      return;
    }
    core::print("else inter");
    setCurrentInterstitialAd(ad);
    if (ad) ad->setFullScreenContentDelegate(std::weak_ptr<ads::FullScreenContentDelegate>(self));
  });
}

void AdsManager::loadOpenAd() {
  if (appOpenAd) return;
  auto link = openAds().link;
  core::print("Open Ads::  " + optionalText(link));
  std::weak_ptr<AdsManager> weak = weak_from_this();
  ads::AppOpenAd::load(link.value_or(""), ads::Request{}, [weak](std::shared_ptr<ads::AppOpenAd> ad, core::OptionalError error) {
    auto self = weak.lock();
    if (!self) return;
    if (error) {
      core::systemLog("Error: 🔴 Open Ads " + error->localizedDescription);
      return;
    }
    // loadTime is stamped only on success, so it records when the held app-open ad arrived.
    self->appOpenAd = ad;
    if (ad) ad->setFullScreenContentDelegate(std::weak_ptr<ads::FullScreenContentDelegate>(self));
    self->loadTime = std::chrono::system_clock::now();
  });
}

void AdsManager::showInterstitialIfNeeded() {
  Ads entry = interstitialAds();
  // A disabled entry or the global ads-off flag skips counting as well, so the counter advances
  // only while interstitials may show.
  if (entry.status != 1 || !isShowAds.load()) return;
  // The counter starts at -1, so the first eligible call makes it 0.
  int64_t counter = ++interstitialAdCounter;
  // A count lowered by a newer configuration below the counter makes the turn due at once.
  bool pastLoweredCount = entry.count >= 1 && counter > entry.count;
  // With count 3, the first call (counter 0) presents, then counters 1 and 2 skip and counter 3
  // presents and resets to 0. With count 0, only the first call ever presents.
  if (hasShownFirstInterstitial.load() && counter != entry.count && !pastLoweredCount) return;
  hasShownFirstInterstitial = 1;
  std::weak_ptr<AdsManager> weak = weak_from_this();
  // The turn is spent even when no interstitial is held at the time the queued block runs.
  core::DispatchQueue::main()->async([weak] {
    if (auto self = weak.lock()) self->presentInterstitial();
  });
  if (counter == entry.count || pastLoweredCount) interstitialAdCounter = 0;
}

void AdsManager::presentInterstitial() {
  auto window = ui::Application::shared().keyWindow();
  if (!window) return;
  auto top = window->rootViewController();
  if (!top) return;
  while (auto presented = top->presentedViewController()) top = presented;
  // The search climbs from the root through each presented screen, so the ad appears above
  // whatever is already showing. With no ad held, nothing is shown.
  if (auto ad = currentInterstitialAd()) ad->present(top);
}

void AdsManager::handleAdDismissed() {
  core::print("Ad did dismiss full screen content.");
  setCurrentInterstitialAd(nullptr);
  // Loading right after clearing gets the next interstitial ready before the next due turn.
  loadInterstitial();
  if (delegate) delegate->adDidDismiss();
}

void AdsManager::adWillDismissFullScreenContent(ads::FullScreenPresentingAd&) {
  if (delegate) delegate->adDidDismiss();
}

void AdsManager::adDidDismissFullScreenContent(ads::FullScreenPresentingAd&) { handleAdDismissed(); }

void AdsManager::adDidFailToPresentFullScreenContent(ads::FullScreenPresentingAd& ad, const core::Error& error) {
  core::print("Ad did fail to present full screen content. " + error.localizedDescription);
  // Held for ever, a spent ad would block every later interstitial of the run: let it go so the
  // next preload loads another.
  if (currentInterstitialAd().get() == &ad) setCurrentInterstitialAd(nullptr);
}

void AdsManager::adLoaderDidReceiveNativeAd(ads::AdLoader&, const std::shared_ptr<ads::NativeAd>& nativeAd) {
  isNativeAdLoaded = true;
  arrNativeAds.push_back(nativeAd);
}

void AdsManager::adLoaderDidFailToReceiveAd(ads::AdLoader& loader, const core::Error& error) {
  core::print(loader.description() + " failed with error: " + error.localizedDescription);
  // The flag turns false on a failure even while arrNativeAds still holds ads received earlier.
  isNativeAdLoaded = false;
}

}  // namespace lumora
