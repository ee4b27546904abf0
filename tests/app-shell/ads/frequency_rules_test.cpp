/*
 * Tests the counters that gate interstitial, native and banner ads. The first opportunity is
 * served, then every Nth, where N is the count in the config entry. A count of 0 or below serves
 * only the first opportunity while the counter keeps growing. A counter already past a lowered
 * count serves the next call and restarts. tap() runs one interstitial opportunity and closes
 * whatever it presented. nativeCalls() makes a fresh one-slot screen per call and detects service
 * from the log.
 */
#include <set>

#include "ads_fixture.h"
#include "app-shell/ads/ad_counters.h"
#include "app-shell/ads/banner_manager.h"
#include "app-shell/ads/ads_manager.h"
#include "app-shell/ads/show_native_ad.h"
#include "app-shell/config/app_flags.h"
#include "app-shell/config/config_entries.h"
#include "platform/ads/ad_screen.h"

namespace lumora::test {
namespace {

class FrequencyRulesTest : public AdsTest {
 protected:
  // One tab tap; returns whether it put the interstitial on screen (which is then closed, and
  // the next one loaded, so every due turn has an ad).
  bool tap() {
    // Presents only if the counter says the turn is due and an ad is held.
    AdsManager::shared()->showInterstitialIfNeeded();
    env.runUntilIdle();
    auto shown = presented();
    if (shown.empty()) return false;
    // Anything presented is dismissed after its transition, but only an ad screen counts as shown.
    bool isAd = std::dynamic_pointer_cast<ads::AdScreen>(shown.back()) != nullptr;
    env.fastForwardBy(ui::kTransitionDuration);
    root->dismiss(false);
    env.runUntilIdle();
    return isAd;
  }

  // Native slot requests of one screen with one slot; returns the served ones (1-based).
  std::set<int> nativeCalls(int from, int to) {
    std::set<int> served;
    for (int call = from; call <= to; ++call) {
      auto screen = std::make_shared<SlotScreen>();
      auto before = env.log().count("Native get load...");
      showNativeAd(screen->native[0], screen, screen->objNative[0], 0);
      // A served call is detected by a new "Native get load..." line in the log.
      if (env.log().count("Native get load...") > before) {
        served.insert(call);
      } else {
        EXPECT_EQ(screen->events, (std::vector<std::string>{"fail 0"})) << "a skipped call hides its slot";
      }
    }
    return served;
  }
};

TEST_F(FrequencyRulesTest, CountersStartAsInANewRun) {
  EXPECT_EQ(interstitialAdCounter.load(), -1);
  EXPECT_EQ(nativeAdCounter.load(), 0);
  EXPECT_EQ(bannerAdCounter.load(), 0);
  EXPECT_EQ(hasShownFirstInterstitial.load(), 0u);
  EXPECT_FALSE(isNativeAdLoaded.load());
}

TEST_F(FrequencyRulesTest, NativeSlotsAreServedOnCalls1ThenEveryNth) {
  // With ads off, the served and skipped pattern is still checked, and the backend must see no
  // requests.
  isShowAds = false;  // served calls request nothing, the rule still runs
  struct Case {
    int64_t count;
    int calls;
    std::set<int> served;
  } cases[] = {
      {3, 7, {1, 4, 7}},
      {2, 5, {1, 3, 5}},
      {1, 4, {1, 2, 3, 4}},
      {0, 4, {1}},
      {-1, 3, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    // Each case starts from a fresh counter; only the configured count differs.
    nativeAdCounter = 0;
    setNative(entry(1, c.count));
    EXPECT_EQ(nativeCalls(1, c.calls), c.served);
  }
  EXPECT_EQ(nativeAdCounter.load(), 3) << "count 0 or below: the counter keeps growing";
  EXPECT_EQ(scripted->loadCount(ads::AdKind::Native), 0u);
}

TEST_F(FrequencyRulesTest, NativeCounterPastALoweredCountServesNextAndRestarts) {
  isShowAds = false;
  setNative(entry(1, 5));
  // With count 5, only call 1 of four is served and the counter reaches 4.
  EXPECT_EQ(nativeCalls(1, 4), (std::set<int>{1}));
  EXPECT_EQ(nativeAdCounter.load(), 4);
  setNative(entry(1, 2));
  // Lowered to 2, the counter at 4 is already past it, so call 5 is served and the cycle restarts:
  // calls 5, 7 and 9.
  EXPECT_EQ(nativeCalls(5, 9), (std::set<int>{5, 7, 9}));
}

TEST_F(FrequencyRulesTest, InterstitialTapsPresentOnTheFirstThenEveryNth) {
  showWindow();
  struct Case {
    int64_t count;
    int taps;
    std::set<int> presenting;
    int64_t counterAfter;
  } cases[] = {
      {3, 10, {1, 4, 7, 10}, 0},
      {1, 4, {1, 2, 3, 4}, 0},
      {0, 5, {1}, 4},
      {-2, 3, {1}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    // The counter starts at -1 and the first-turn flag at 0, as in a new run.
    interstitialAdCounter = -1;
    hasShownFirstInterstitial = 0;
    setInterstitial(entry(1, c.count));
    AdsManager::shared()->loadInterstitial();
    env.runUntilIdle();
    std::set<int> presenting;
    for (int t = 1; t <= c.taps; ++t)
      if (tap()) presenting.insert(t);
    EXPECT_EQ(presenting, c.presenting);
    // Count 3 ends at 0 on tap 10, which presented. Counts 0 and -2 only count up: 5 taps give 4
    // and 3 taps give 2.
    EXPECT_EQ(interstitialAdCounter.load(), c.counterAfter);
  }
}

TEST_F(FrequencyRulesTest, InterstitialCounterReadsForCountThree) {
  showWindow();
  setInterstitial(entry(1, 3));
  std::vector<int64_t> counters;
  for (int t = 1; t <= 7; ++t) {
    // The counter moves on each call even with no interstitial loaded: 0, 1, 2 and back to 0 for
    // count 3.
    AdsManager::shared()->showInterstitialIfNeeded();
    counters.push_back(interstitialAdCounter.load());
  }
  EXPECT_EQ(counters, (std::vector<int64_t>{0, 1, 2, 0, 1, 2, 0}));
}

TEST_F(FrequencyRulesTest, InterstitialOffOrAdsNotAllowedLeaveTheCounterAndKeepTheFirstTurn) {
  showWindow();
  // Status 0 switches the interstitial off, and isShowAds false blocks it next. Neither moves the
  // counter or uses up the first turn.
  setInterstitial(entry(0, 2));
  AdsManager::shared()->loadInterstitial();
  env.runUntilIdle();
  EXPECT_FALSE(tap());
  setInterstitial(entry(1, 2));
  isShowAds = false;
  EXPECT_FALSE(tap());
  EXPECT_EQ(interstitialAdCounter.load(), -1);
  EXPECT_EQ(hasShownFirstInterstitial.load(), 0u);
  isShowAds = true;
  // With count 2 and ads allowed, the first allowed tap presents, the next does not, and the one
  // after presents.
  EXPECT_TRUE(tap()) << "the first allowed tap is the first opportunity";
  EXPECT_FALSE(tap());
  EXPECT_TRUE(tap());
}

TEST_F(FrequencyRulesTest, InterstitialCounterPastALoweredCountPresentsNextAndRestarts) {
  showWindow();
  setInterstitial(entry(1, 5));
  AdsManager::shared()->loadInterstitial();
  env.runUntilIdle();
  std::set<int> presenting;
  for (int t = 1; t <= 4; ++t)
    if (tap()) presenting.insert(t);
  // With count 5, four taps leave the counter at 3, and only tap 1 presented.
  EXPECT_EQ(interstitialAdCounter.load(), 3);
  // Lowered to 2 with the counter already at 3, tap 5 presents at once, then every second tap.
  setInterstitial(entry(1, 2));
  for (int t = 5; t <= 9; ++t)
    if (tap()) presenting.insert(t);
  EXPECT_EQ(presenting, (std::set<int>{1, 5, 7, 9}));
}

// The settings banner under its own counter: served on request 1 and then every Nth; a skipped
// request leaves the banner view as it was and asks for nothing.
TEST_F(FrequencyRulesTest, BannerRequestsAreServedOn1ThenEveryNth) {
  showWindow();
  struct Case {
    int64_t count;
    int calls;
    std::set<int> served;
    std::vector<int64_t> read;  // the counter each request prints
  } cases[] = {
      {2, 5, {1, 3, 5}, {0, 1, 2, 1, 2}},
      {3, 7, {1, 4, 7}, {0, 1, 2, 3, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    bannerAdCounter = 0;
    auto e = configEntries();
    e.bannerAds = entry(1, c.count, std::string("banner-unit"));
    storeConfigEntries(e);
    std::set<int> served;
    for (int call = 1; call <= c.calls; ++call) {
      auto banner = std::make_shared<ads::BannerView>(ui::Rect{0, 0, 390, 60});
      auto manager = std::make_shared<BannerManager>();
      env.log().clear();
      const size_t before = scripted->loadCount(ads::AdKind::Banner);
      loadBannerAd(banner, root, manager);
      // For count 2 the printed counter reads 0, 1, 2, 1, 2, and requests are served where it
      // reads 0 or the count. After a served request it resumes at 1, not 0.
      EXPECT_TRUE(env.log().contains("Banner Count:: " + std::to_string(c.read[static_cast<size_t>(call - 1)])));
      if (scripted->loadCount(ads::AdKind::Banner) > before) {
        served.insert(call);
        EXPECT_EQ(manager->view, banner);
        EXPECT_EQ(banner->adUnitID(), "banner-unit");
      } else {
        EXPECT_FALSE(banner->isHidden()) << "a skipped request leaves the banner as it was";
        EXPECT_FALSE(manager->view);
        EXPECT_FALSE(env.log().contains("Banner get load..."));
      }
    }
    EXPECT_EQ(served, c.served);
  }
}

}  // namespace
}  // namespace lumora::test
