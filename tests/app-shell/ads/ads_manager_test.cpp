/*
 * Tests AdsManager against the scripted ad backend and the task environment. It covers a
 * configuration reply triggering a delayed preload, showing a held interstitial over the topmost
 * screen, and failed loads, failed presentations, missing unit links, a missing key window and
 * native loader callbacks. Assertions read the scripted backend's load and presentation records
 * and the console and system log lines. The fixture resets the hook so each test starts clean.
 */
#include "ads_fixture.h"
#include "app-shell/ads/ad_counters.h"
#include "app-shell/ads/ads_manager.h"
#include "app-shell/ads/ads_preload.h"
#include "app-shell/config/app_flags.h"
#include "app-shell/config/config_entries.h"
#include "app-shell/network_manager.h"
#include "platform/ads/ad_screen.h"
#include "platform/foundation/settings.h"
#include "platform/testing/loopback_server.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"

namespace lumora::test {
namespace {

class CountingDelegate : public AdsManagerDelegate {
 public:
  void adDidDismiss() override { ++calls; }
  int calls = 0;
};

class AdsManagerTest : public AdsTest {
 protected:
  // Null unless the topmost presented controller is an ad screen.
  std::shared_ptr<ads::AdScreen> shownAd() const {
    auto chain = presented();
    return chain.empty() ? nullptr : std::dynamic_pointer_cast<ads::AdScreen>(chain.back());
  }
  // The unit IDs of every interstitial load request, in request order.
  std::vector<std::string> interstitialUnits() const {
    std::vector<std::string> units;
    for (auto& l : scripted->loads(ads::AdKind::Interstitial)) units.push_back(l.adUnitID);
    return units;
  }
};

// The configuration service's reply: app-open and interstitial units, everything on.
std::string configReply() {
  // Every entry has status 1 and count 2. The first carries "open-unit", the second "inter-unit",
  // and the rest share one literal link. They are joined by commas inside a "data" array.
  std::string entries;
  for (int i = 0; i < 17; ++i) {
    std::string link = i == 0 ? "open-unit" : i == 1 ? "inter-unit" : "9";
    entries += std::string(i ? "," : "") + R"({"status":1,"count":2,"link":")" + link + R"("})";
  }
  return R"({"data":[)" + entries + "]}";
}

TEST_F(AdsManagerTest, PreloadLoadsAnInterstitialThenAnAppOpenAdTwoSecondsAfterTheReply) {
  testing::LoopbackServer server;
  // The loopback server answers the configuration POST. The base URL override points the network
  // manager at it, and the hook schedules the ad load once the reply is handled.
  server.reply("POST", "/tarvendi/multiApp/api/app_detail", testing::ScriptedReply::json(configReply()));
  foundation::Settings::shared().setOverride(foundation::setting::kConfigBaseUrl, server.baseUrl());
  NetworkManager::setConfigurationLoadedHook([] { scheduleAdsLoad(); });
  // Starts with ads off, so the later check shows that the reply turned them on.
  isShowAds = false;

  NetworkManager::shared()->fetchRemoteConfiguration();
  // Runs until a delayed task is queued; that task must be due in exactly two seconds.
  ASSERT_TRUE(env.runUntil([&] { return env.nextTaskDelay().has_value(); }));
  EXPECT_EQ(env.nextTaskDelay(), core::seconds(2.0));
  EXPECT_TRUE(isShowAds.load());
  // Nothing is requested at 1.9 s; at 2.0 s the interstitial is requested first, then the app-open
  // ad.
  env.fastForwardBy(1.9);
  EXPECT_TRUE(scripted->loads().empty());
  env.fastForwardBy(0.1);
  auto loads = scripted->loads();
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(loads[0].kind, ads::AdKind::Interstitial);
  EXPECT_EQ(loads[0].adUnitID, "inter-unit");
  EXPECT_EQ(loads[1].kind, ads::AdKind::AppOpen);
  EXPECT_EQ(loads[1].adUnitID, "open-unit");
  EXPECT_TRUE(env.log().contains("ApiManager.shared.interstitialAds.link ::: inter-unit"));
  EXPECT_TRUE(env.log().contains("Open Ads::  Optional(\"open-unit\")"));
  env.runUntilIdle();
  EXPECT_TRUE(currentInterstitialAd());
  EXPECT_TRUE(AdsManager::shared()->appOpenAd);

  // A second reply asks again, and each kind that is held is skipped.
  loadAds();
  EXPECT_EQ(scripted->loads().size(), 2u);
  // Removes the override so later tests use the default base URL.
  foundation::Settings::shared().setOverride(foundation::setting::kConfigBaseUrl, std::nullopt);
}

TEST_F(AdsManagerTest, DueTapShowsTheHeldInterstitialOverTheTopScreenAndDismissalLoadsTheNext) {
  showWindow();
  auto sheet = std::make_shared<ui::ViewController>();
  // A sheet over the root makes it the top screen, and the ad must be presented from it rather
  // than from the root.
  root->present(sheet, false);
  env.runUntilIdle();
  setInterstitial(entry(1, 2, "inter-unit"));
  auto delegate = std::make_shared<CountingDelegate>();
  AdsManager::shared()->delegate = delegate;
  AdsManager::shared()->loadInterstitial();
  env.runUntilIdle();
  EXPECT_TRUE(env.log().contains("else inter"));

  AdsManager::shared()->showInterstitialIfNeeded();
  EXPECT_FALSE(shownAd()) << "the presentation is queued on the main queue";
  env.runUntilIdle();
  auto ad = shownAd();
  ASSERT_TRUE(ad);
  EXPECT_EQ(ad->presentingViewController(), sheet);
  // Lets the presentation transition finish before the close button is tapped.
  env.fastForwardBy(ui::kTransitionDuration);

  ui::tap(ad->view()->viewWithOutletName("btn_close"));
  env.fastForwardBy(ui::kTransitionDuration);
  EXPECT_TRUE(env.log().contains("Ad did dismiss full screen content."));
  EXPECT_EQ(delegate->calls, 2) << "told on will-dismiss and on did-dismiss";
  EXPECT_EQ(interstitialUnits(), (std::vector<std::string>{"inter-unit", "inter-unit"})) << "next one at once";
  env.runUntilIdle();
  EXPECT_TRUE(currentInterstitialAd());
  // Only the sheet remains above the root once the ad is gone.
  EXPECT_EQ(presented().size(), 1u);
}

TEST_F(AdsManagerTest, FailedLoadIsLoggedAndNotRetriedAndADueTurnShowsNothing) {
  showWindow();
  setInterstitial(entry(1, 1, "inter-unit"));
  // The backend answers with no fill, so the load fails.
  scripted->setOutcome("inter-unit", ads::Outcome::NoFill);
  AdsManager::shared()->loadInterstitial();
  env.runUntilIdle();
  auto lines = env.log().consoleLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"ApiManager.shared.interstitialAds.link ::: inter-unit", "if inter",
                                      "Interstitial load error Request Error: No ad to show."}));
  AdsManager::shared()->showInterstitialIfNeeded();
  // A full minute passes with no retry and no presentation.
  env.fastForwardBy(60);
  EXPECT_TRUE(presented().empty());
  EXPECT_EQ(scripted->loadCount(ads::AdKind::Interstitial), 1u);
  EXPECT_EQ(hasShownFirstInterstitial.load(), 1u) << "the turn is used up";
}

TEST_F(AdsManagerTest, FailedPresentationReleasesTheInterstitialSoTheNextPreloadLoadsAnother) {
  showWindow();
  setInterstitial(entry(1, 1, "inter-unit"));
  // The ad loads but fails when presented, which must release it.
  scripted->setOutcome("inter-unit", ads::Outcome::FailToPresent);
  AdsManager::shared()->loadInterstitial();
  env.runUntilIdle();
  AdsManager::shared()->showInterstitialIfNeeded();
  env.runUntilIdle();
  EXPECT_TRUE(env.log().contains("Ad did fail to present full screen content. The ad could not be presented."));
  EXPECT_FALSE(currentInterstitialAd());
  scripted->setOutcome("inter-unit", ads::Outcome::Fill);
  // With fill restored, the preload asks again because no interstitial is held.
  loadAds();
  env.runUntilIdle();
  EXPECT_EQ(scripted->loadCount(ads::AdKind::Interstitial), 2u);
  AdsManager::shared()->showInterstitialIfNeeded();
  env.runUntilIdle();
  EXPECT_TRUE(shownAd());
}

TEST_F(AdsManagerTest, MissingLinksStillSendRequestsWithAnEmptyUnit) {
  // With no link, the interstitial is requested with an empty unit ID and the app-open link is
  // logged as nil. Both requests fail with the empty-unit error.
  setInterstitial(entry(1, 1, std::nullopt));
  setOpen(entry(1, 0, std::nullopt));
  loadAds();
  env.runUntilIdle();
  EXPECT_TRUE(env.log().contains("ApiManager.shared.interstitialAds.link ::: "));
  EXPECT_TRUE(env.log().contains("Open Ads::  nil"));
  EXPECT_EQ(interstitialUnits(), (std::vector<std::string>{""}));
  EXPECT_TRUE(env.log().contains("Interstitial load error Invalid request: the ad unit ID is empty."));
  auto system = env.log().systemLines();
  ASSERT_FALSE(system.empty());
  EXPECT_EQ(system.back(), "Error: 🔴 Open Ads Invalid request: the ad unit ID is empty.");
  EXPECT_FALSE(AdsManager::shared()->appOpenAd);
}

TEST_F(AdsManagerTest, AppOpenAdIsLoadedOnceAndHeld) {
  setOpen(entry(1, 0, "open-unit"));
  // The load time is read before loading; afterwards it must be at least this value.
  auto created = AdsManager::shared()->loadTime;
  env.runUntilIdle();
  AdsManager::shared()->loadOpenAd();
  env.runUntilIdle();
  ASSERT_TRUE(AdsManager::shared()->appOpenAd);
  EXPECT_GE(AdsManager::shared()->loadTime, created);
  // A second load is skipped because an app-open ad is already held, so the count stays at 1.
  AdsManager::shared()->loadOpenAd();
  env.runUntilIdle();
  EXPECT_EQ(scripted->loadCount(ads::AdKind::AppOpen), 1u);
}

TEST_F(AdsManagerTest, ADueTurnWithoutAKeyWindowIsLostSilently) {
  // No showWindow here, so there is no key window to present from.
  setInterstitial(entry(1, 1));
  AdsManager::shared()->loadInterstitial();
  env.runUntilIdle();
  AdsManager::shared()->showInterstitialIfNeeded();
  env.runUntilIdle();
  EXPECT_TRUE(scripted->presentations().empty());
  EXPECT_TRUE(currentInterstitialAd()) << "still held for the next due turn";
}

TEST_F(AdsManagerTest, NativeLoaderCallbacksKeepTheAdsAndTheLoadedFlag) {
  auto manager = AdsManager::shared();
  auto loader = ads::AdLoader::make("native-unit", nullptr, {ads::AdLoaderAdType::native}, {});
  // The manager is the loader's delegate, so these callbacks go straight to it.
  loader->setDelegate(std::weak_ptr<ads::AdLoaderDelegate>(manager));
  loader->load(ads::Request{});
  env.runUntilIdle();
  EXPECT_TRUE(isNativeAdLoaded.load());
  EXPECT_EQ(manager->arrNativeAds.size(), 1u);

  // After a success, a no-fill clears the loaded flag and logs the loader's description with the
  // error.
  scripted->setOutcome("native-unit", ads::Outcome::NoFill);
  loader->load(ads::Request{});
  env.runUntilIdle();
  EXPECT_FALSE(isNativeAdLoaded.load());
  EXPECT_TRUE(env.log().contains(loader->description() + " failed with error: Request Error: No ad to show."));
}

}  // namespace
}  // namespace lumora::test
