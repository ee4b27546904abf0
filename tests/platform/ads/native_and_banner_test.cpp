/*
 * Checks native ads loaded through an AdLoader, the native ad view, adaptive banner sizes and
 * BannerView loads, using recording delegates that keep what each callback delivered. Each test
 * runs against the fixture's ScriptedAds back end and one root view controller, which the back
 * end's load records are expected to carry, and answers arrive as the task environment runs. The
 * last two tests cut the network, once before loading and once while answers are pending. They
 * expect every kind of ad, full-screen ones included, to fail with a network error and to fill
 * again once the network is back.
 */
#include <gtest/gtest.h>

#include "ads_test_util.h"
#include "platform/ads/ad_loader.h"
#include "platform/ads/banner_view.h"
#include "platform/ads/full_screen_ad.h"
#include "platform/ads/native_ad_view.h"
#include "platform/ads/scripted_backend.h"
#include "platform/foundation/settings.h"
#include "platform/foundation/url_session.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/screen.h"

namespace ads {
namespace {

// Native ads, errors and finish calls are kept apart so a test can check each count.
class RecordingLoaderDelegate : public AdLoaderDelegate {
 public:
  void adLoaderDidReceiveNativeAd(AdLoader&, const std::shared_ptr<NativeAd>& ad) override { received.push_back(ad); }
  void adLoaderDidFailToReceiveAd(AdLoader&, const core::Error& e) override { errors.push_back(e); }
  void adLoaderDidFinishLoading(AdLoader&) override { ++finished; }
  std::vector<std::shared_ptr<NativeAd>> received;
  std::vector<core::Error> errors;
  int finished = 0;
};

class RecordingBannerDelegate : public BannerViewDelegate {
 public:
  void bannerViewDidReceiveAd(BannerView&) override { events.push_back("received"); }
  void bannerViewDidFailToReceiveAd(BannerView&, const core::Error& e) override {
    events.push_back("failed: " + e.localizedDescription);
  }
  std::vector<std::string> events;
};

class NativeAndBannerTest : public ::testing::Test {
 protected:
  // Every loader asks for native ads only and reports to the one shared fixture delegate, so tests
  // clear or count its records.
  std::shared_ptr<AdLoader> makeLoader(const std::string& unit, int numberOfAds = 1) {
    MultipleAdsAdLoaderOptions options;
    options.numberOfAds = numberOfAds;
    auto loader = AdLoader::make(unit, root, {AdLoaderAdType::native}, {options});
    loader->setDelegate(delegate);
    return loader;
  }
  // A sized banner for unit "unit" that tells bannerDelegate.
  std::shared_ptr<BannerView> makeBanner(const std::shared_ptr<RecordingBannerDelegate>& bannerDelegate) {
    // The 390 by 61 frame matches the adaptive height the size test expects for width 390.
    auto banner = std::make_shared<BannerView>(ui::Rect{0, 0, 390, 61});
    banner->setAdSize(currentOrientationAnchoredAdaptiveBanner(390));
    banner->setDelegate(bannerDelegate);
    banner->setRootViewController(root);
    banner->setAdUnitID("unit");
    return banner;
  }

  ::testing::TaskEnvironment env;
  ScriptedAds scripted;
  std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
  std::shared_ptr<RecordingLoaderDelegate> delegate = std::make_shared<RecordingLoaderDelegate>();
};

TEST_F(NativeAndBannerTest, LoaderDeliversTheAskedNumberOfAdsWithTheScriptedAssets) {
  NativeAdAssets assets;
  assets.headline = "Headline";
  assets.callToAction = "Install";
  scripted->setNativeAssets("unit", assets);
  auto loader = makeLoader("unit", 2);
  loader->load(Request{});
  EXPECT_TRUE(loader->isLoading());
  loader->load(Request{});  // ignored while loading
  env.runUntilIdle();

  ASSERT_EQ(delegate->received.size(), 2u);
  EXPECT_EQ(delegate->received[0]->headline(), "Headline");
  EXPECT_FALSE(delegate->received[0]->body());
  EXPECT_FALSE(delegate->received[0]->icon()) << "no icon asset, no icon";
  EXPECT_TRUE(delegate->received[0]->mediaContent()) << "media content is always there";
  // One finish call follows both ads.
  EXPECT_EQ(delegate->finished, 1);
  // One load record for two ads: the count travels in the request as numberOfAds.
  ASSERT_EQ(scripted->loadCount(AdKind::Native), 1u);
  auto record = scripted->loads(AdKind::Native)[0];
  EXPECT_EQ(record.numberOfAds, 2);
  EXPECT_EQ(record.rootViewController.lock(), root);
  EXPECT_FALSE(loader->isLoading());
}

TEST_F(NativeAndBannerTest, LoaderFailuresAndReleasedLoaders) {
  scripted->setOutcome("none", Outcome::NoFill);
  auto failing = makeLoader("none");
  failing->load(Request{});
  auto released = makeLoader("unit");
  released->load(Request{});
  // Released before its answer, so only the failing loader reports.
  released.reset();
  env.runUntilIdle();
  ASSERT_EQ(delegate->errors.size(), 1u);
  EXPECT_EQ(delegate->errors[0].localizedDescription, "Request Error: No ad to show.");
  EXPECT_TRUE(delegate->received.empty()) << "a released loader never calls back";

  auto loader = makeLoader("unit");
  // description prints the loader's address as %p does.
  EXPECT_EQ(loader->description(), "<AdLoader: " + [&] {
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<const void*>(loader.get()));
    return std::string(text);
  }() + ">");
}

TEST_F(NativeAndBannerTest, NativeAdViewCountsImpressionsAndTakesTapsItsButtonLetsThrough) {
  auto adView = std::make_shared<NativeAdView>(ui::Rect{0, 0, 300, 200});
  auto action = std::make_shared<ui::Button>(ui::Rect{10, 150, 280, 40});
  int buttonTaps = 0;
  action->addTarget({}, "tap", [&](ui::Control&) { ++buttonTaps; }, ui::ControlEvent::kTouchUpInside);
  adView->addSubview(action);
  adView->setCallToActionView(action);
  auto ad = std::make_shared<NativeAd>("unit", NativeAdAssets{});
  // Attaching the ad counts one impression at once.
  adView->setNativeAd(ad);
  EXPECT_EQ(ad->impressionCount(), 1);

  // With the button's interaction off, the tap falls through to the ad view, which records a click
  // and leaves the button's target uncalled.
  action->setUserInteractionEnabled(false);
  ui::tap(action);
  EXPECT_EQ(buttonTaps, 0);
  EXPECT_EQ(ad->clickCount(), 1) << "the tap reached the ad view";
  EXPECT_EQ(adView->callToActionView(), action);
}

TEST_F(NativeAndBannerTest, AnchoredAdaptiveSizeFollowsTheWidth) {
  struct Case {
    double width;
    double height;
  } cases[] = {{320, 50}, {390, 61}, {200, 50}, {700, 90}, {0, 0}, {-5, 0}};
  for (auto c : cases) {
    SCOPED_TRACE(c.width);
    AdSize size = currentOrientationAnchoredAdaptiveBanner(c.width);
    EXPECT_EQ(size.size.height, c.height);
    EXPECT_EQ(isAdSizeValid(size), c.height > 0);
    if (c.height > 0) {
      EXPECT_EQ(size.size.width, c.width);
    }
  }
}

TEST_F(NativeAndBannerTest, BannerLoadsIntoItselfOrFailsAndAReleasedBannerIsSilent) {
  auto bannerDelegate = std::make_shared<RecordingBannerDelegate>();
  auto banner = std::make_shared<BannerView>(ui::Rect{0, 0, 390, 61});
  banner->setDelegate(bannerDelegate);
  banner->setRootViewController(root);
  banner->setAdUnitID("unit");
  // No ad size is set yet, so the banner fails without sending a load.
  banner->load(Request{});
  env.runUntilIdle();
  EXPECT_EQ(bannerDelegate->events, (std::vector<std::string>{"failed: Invalid ad size."})) << "no size set";
  EXPECT_EQ(scripted->loadCount(AdKind::Banner), 0u);

  banner->setAdSize(currentOrientationAnchoredAdaptiveBanner(390));
  banner->load(Request{});
  env.runUntilIdle();
  EXPECT_EQ(bannerDelegate->events.back(), "received");
  ASSERT_TRUE(banner->adContentView());
  // The content view takes 61, the adaptive height for width 390.
  EXPECT_EQ(banner->adContentView()->frame().size.height, 61);
  EXPECT_EQ(scripted->loads(AdKind::Banner)[0].rootViewController.lock(), root);

  scripted->setOutcome("unit", Outcome::NoFill);
  banner->load(Request{});
  // Released before the no-fill answer, so the delegate's two events stay two.
  banner.reset();
  env.runUntilIdle();
  EXPECT_EQ(bannerDelegate->events.size(), 2u);
}

// The SDK fetches every ad: offline, each kind fails with its network error, from the demo back end
// the console runs on as from a scripted one, and fills again once the network is back.
TEST_F(NativeAndBannerTest, WhileTheDeviceIsOfflineEveryKindFailsWithANetworkErrorAndFillsAfter) {
  auto bannerDelegate = std::make_shared<RecordingBannerDelegate>();
  auto banner = makeBanner(bannerDelegate);
  auto loader = makeLoader("unit");
  // What each kind answered: "fill" or the error's code and text.
  auto loadAll = [&] {
    std::vector<std::string> answers;
    // Takes the ad as shared_ptr<void> so one recorder serves both full-screen kinds; "none" means
    // neither an ad nor an error.
    auto full = [&answers](std::shared_ptr<void> ad, const core::OptionalError& e) {
      answers.push_back(ad ? "fill" : e ? std::to_string(e->code) + " " + e->localizedDescription : "none");
    };
    AppOpenAd::load("unit", Request{},
                    [full](std::shared_ptr<AppOpenAd> ad, core::OptionalError e) { full(ad, e); });
    // Each kind gets one second of fake clock, more than the demo back end's half-second default
    // delay.
    env.fastForwardBy(1);
    InterstitialAd::load("unit", Request{},
                         [full](std::shared_ptr<InterstitialAd> ad, core::OptionalError e) { full(ad, e); });
    env.fastForwardBy(1);
    // The fixture delegate is shared with earlier rounds, so its records are cleared before this
    // load.
    delegate->received.clear();
    delegate->errors.clear();
    loader->load(Request{});
    env.fastForwardBy(1);
    answers.push_back(!delegate->received.empty() ? "fill"
                      : delegate->errors.empty()  ? "none"
                                                  : std::to_string(delegate->errors[0].code) + " " +
                                                       delegate->errors[0].localizedDescription);
    bannerDelegate->events.clear();
    banner->load(Request{});
    env.fastForwardBy(1);
    // The banner's answer is its last event, with "received" read as a fill.
    answers.push_back(bannerDelegate->events.empty()                ? "none"
                      : bannerDelegate->events.back() == "received" ? "fill"
                                                                    : bannerDelegate->events.back());
    return answers;
  };
  // Full-screen and native kinds give code and text; the banner records its failure text only.
  const std::vector<std::string> offline{"2 Network error.", "2 Network error.", "2 Network error.",
                                         "failed: Network error."};
  const std::vector<std::string> filled{"fill", "fill", "fill", "fill"};
  for (bool demo : {false, true}) {
    SCOPED_TRACE(demo ? "demo back end" : "scripted back end");
    if (demo) {
      // Uninstalling the scripted back end leaves the demo one, whose default is no fill, so its
      // outcome is set to fill.
      installBackend(nullptr);
      foundation::Settings::shared().setOverride(setting::kOutcome, std::string("fill"));
    }
    foundation::setNetworkCutOff(true);
    EXPECT_EQ(loadAll(), offline);
    foundation::setNetworkCutOff(false);
    EXPECT_EQ(loadAll(), filled);
  }
  // Two app-open loads come from the scripted pass's offline and online rounds; the demo pass does
  // not reach the scripted back end.
  EXPECT_EQ(scripted->loadCount(AdKind::AppOpen), 2u) << "offline requests are still sent";
}

// The answer, not the request, meets the cut: requests sent online whose answers come once the
// network is off fail as offline ones do, each kind with its network error.
TEST_F(NativeAndBannerTest, AnAnswerArrivingAfterTheNetworkGoesOffFailsWithTheNetworkError) {
  // Every answer waits two seconds, so all four requests are out before the cut.
  scripted->setDelay(core::seconds(2));
  std::vector<std::string> answers;
  auto full = [&answers](bool filled, const core::OptionalError& e) {
    answers.push_back(filled ? "fill" : e ? std::to_string(e->code) + " " + e->localizedDescription : "none");
  };
  AppOpenAd::load("unit", Request{},
                  [full](std::shared_ptr<AppOpenAd> ad, core::OptionalError e) { full(!!ad, e); });
  InterstitialAd::load("unit", Request{},
                       [full](std::shared_ptr<InterstitialAd> ad, core::OptionalError e) { full(!!ad, e); });
  auto loader = makeLoader("unit");
  loader->load(Request{});
  auto bannerDelegate = std::make_shared<RecordingBannerDelegate>();
  auto banner = makeBanner(bannerDelegate);
  banner->load(Request{});

  env.fastForwardBy(1.9);
  EXPECT_TRUE(answers.empty());
  // Cut while the answers are pending; the last 0.1 s brings them due.
  foundation::setNetworkCutOff(true);
  env.fastForwardBy(0.1);
  // Only the two full-screen loads use the answers recorder; the loader and banner report to their
  // delegates.
  EXPECT_EQ(answers, (std::vector<std::string>{"2 Network error.", "2 Network error."}));
  EXPECT_TRUE(delegate->received.empty());
  ASSERT_EQ(delegate->errors.size(), 1u);
  EXPECT_EQ(delegate->errors[0].code, kErrorNetworkError);
  EXPECT_EQ(bannerDelegate->events, (std::vector<std::string>{"failed: Network error."}));
  // The cut is set through a free function rather than the fixture, so it is lifted before the
  // test ends.
  foundation::setNetworkCutOff(false);
}

}  // namespace
}  // namespace ads
