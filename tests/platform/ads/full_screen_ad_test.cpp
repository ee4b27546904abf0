/*
 * Checks full-screen ads against the scripted ad back end: loading interstitial and app-open ads
 * by each unit's scripted outcome and delay, and presenting them over a shown window. It also
 * checks the will, did and fail callbacks the content delegate gets as the ad screen closes, is
 * dropped, covered or refused. The fixture's ScriptedAds member installs the scripted back end for
 * the test's lifetime, and every answer is driven by the task environment's main queue and fake
 * clock. A second fixture checks the demo back end that is installed when no scripted one is.
 */
#include <gtest/gtest.h>

#include "ads_test_util.h"
#include "platform/ads/ad_screen.h"
#include "platform/ads/backend.h"
#include "platform/ads/scripted_backend.h"
#include "platform/core/run_loop.h"
#include "platform/foundation/settings.h"
#include "platform/testing/outcome.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"

namespace ads {
namespace {

using test::RecordingContentDelegate;
using test::ShownWindow;

class FullScreenAdTest : public ::testing::Test {
 protected:
  // Loads an interstitial for `unit` and runs the main queue until the answer arrived.
  std::shared_ptr<InterstitialAd> loadInterstitial(const std::string& unit, core::OptionalError* error = nullptr,
                                                   bool* answered = nullptr) {
    // Both callback arguments are kept together so the caller can read either after the queue has
    // run.
    struct Loaded {
      std::shared_ptr<InterstitialAd> ad;
      core::OptionalError error;
    };
    ::testing::Outcome<Loaded> loaded;
    InterstitialAd::load(unit, Request{}, [loaded](std::shared_ptr<InterstitialAd> ad, core::OptionalError e) {
      EXPECT_TRUE(core::isMainThread());
      loaded.set({std::move(ad), e});
    });
    // Checked before running the queue: a synchronous answer would fail here.
    EXPECT_FALSE(loaded.done()) << "answers come on a later main-queue turn";
    env.runUntilIdle();
    // answered tells whether the callback ran at all, separately from whether an ad came back.
    if (answered) *answered = loaded.done();
    if (error && loaded.done()) *error = loaded.get().error;
    return loaded.get().ad;
  }

  ::testing::TaskEnvironment env;
  // Installs the scripted back end for each test and removes it with the fixture, as the last
  // DemoBackendTest shows.
  ScriptedAds scripted;
};

TEST_F(FullScreenAdTest, LoadAnswersByTheUnitsScriptedOutcome) {
  // Units without a set outcome, like "fill", load an ad.
  scripted->setOutcome("no-fill", Outcome::NoFill);
  scripted->setOutcome("empty", Outcome::Empty);
  struct Case {
    std::string unit;
    bool hasAd;
    std::optional<int> errorCode;
  } cases[] = {
      {"fill", true, std::nullopt},
      {"no-fill", false, kErrorNoFill},
      {"empty", false, std::nullopt},
      {"", false, kErrorInvalidRequest},  // still sent, and refused
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    core::OptionalError error;
    bool answered = false;
    auto ad = loadInterstitial(c.unit, &error, &answered);
    EXPECT_TRUE(answered);
    EXPECT_EQ(ad != nullptr, c.hasAd);
    // Compares only the error code; an Empty outcome gives neither an ad nor an error.
    EXPECT_EQ(error ? std::optional<int>(error->code) : std::nullopt, c.errorCode);
    if (ad) {
      EXPECT_EQ(ad->adUnitID(), c.unit);
    }
  }
  // All four requests reached the back end, the empty unit's included, and the refused one came
  // last.
  ASSERT_EQ(scripted->loadCount(AdKind::Interstitial), 4u);
  EXPECT_EQ(scripted->loads().back().adUnitID, "");
}

TEST_F(FullScreenAdTest, AnswerWaitsForTheScriptedDelayOnTheClock) {
  scripted->setDelay(core::seconds(1.5));
  bool called = false;
  AppOpenAd::load("unit", Request{}, [&](std::shared_ptr<AppOpenAd> ad, core::OptionalError) { called = ad != nullptr; });
  // 1.4 s is short of the 1.5 s delay; the next 0.1 s reaches it exactly.
  env.fastForwardBy(1.4);
  EXPECT_FALSE(called);
  env.fastForwardBy(0.1);
  EXPECT_TRUE(called);
}

TEST_F(FullScreenAdTest, PresentShowsTheAdScreenAndItsCloseTellsWillThenDidOnce) {
  ShownWindow shown;
  env.runUntilIdle();
  auto ad = loadInterstitial("unit");
  auto delegate = std::make_shared<RecordingContentDelegate>();
  ad->setFullScreenContentDelegate(delegate);

  ad->present(shown.root);
  auto screen = std::dynamic_pointer_cast<AdScreen>(shown.root->presentedViewController());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
  EXPECT_TRUE(ad->isShowing());
  ASSERT_EQ(scripted->presentations().size(), 1u);
  EXPECT_EQ(scripted->presentations()[0].adUnitID, "unit");
  // Lets the presentation animation end before the close button is tapped.
  env.fastForwardBy(ui::kTransitionDuration);

  auto close = std::dynamic_pointer_cast<ui::Button>(screen->view()->viewWithOutletName("btn_close"));
  ASSERT_TRUE(close);
  ui::tap(close);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"will"})) << "will-dismiss as the close starts";
  // did comes only after the dismissal animation's length has passed on the fake clock.
  env.fastForwardBy(ui::kTransitionDuration);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"will", "did"}));
  EXPECT_FALSE(shown.root->presentedViewController());
  screen.reset();
  env.runUntilIdle();
  EXPECT_EQ(delegate->events.size(), 2u) << "the released screen tells nothing more";

  // Presenting the same ad a second time is refused on a later turn with an already-presented
  // failure, and nothing appears.
  ad->present(shown.root);
  env.runUntilIdle();
  EXPECT_EQ(delegate->events.back(), "fail: Ad has already been presented.");
  EXPECT_FALSE(shown.root->presentedViewController());
}

TEST_F(FullScreenAdTest, PresentationFailuresAreReportedOnALaterTurn) {
  ShownWindow shown;
  env.runUntilIdle();
  scripted->setOutcome("broken", Outcome::FailToPresent);
  auto broken = loadInterstitial("broken");
  ASSERT_TRUE(broken) << "an ad that cannot be presented still loads";
  auto delegate = std::make_shared<RecordingContentDelegate>();
  broken->setFullScreenContentDelegate(delegate);
  broken->present(shown.root);
  EXPECT_TRUE(delegate->events.empty());
  env.runUntilIdle();
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"fail: The ad could not be presented."}));
  EXPECT_FALSE(shown.root->presentedViewController());

  // A screen that already presents another cannot show an ad, and nothing is stacked.
  shown.root->present(std::make_shared<ui::ViewController>(), false);
  auto ad = loadInterstitial("unit");
  auto second = std::make_shared<RecordingContentDelegate>();
  ad->setFullScreenContentDelegate(second);
  ad->present(shown.root);
  env.runUntilIdle();
  EXPECT_EQ(second->events, (std::vector<std::string>{"fail: The ad could not be presented."}));
  // No presentation was recorded in this test: neither the broken ad nor the refused one reached
  // the back end's presentations.
  EXPECT_TRUE(scripted->presentations().empty());
}

TEST_F(FullScreenAdTest, AReleasedAdOrDelegateHearsNothing) {
  ShownWindow shown;
  env.runUntilIdle();
  scripted->setOutcome("broken", Outcome::FailToPresent);
  auto delegate = std::make_shared<RecordingContentDelegate>();
  auto ad = loadInterstitial("broken");
  ad->setFullScreenContentDelegate(delegate);
  ad->present(shown.root);
  // The ad is released before its queued failure is delivered, so the delegate must get nothing.
  ad.reset();
  env.runUntilIdle();
  EXPECT_TRUE(delegate->events.empty());

  // The delegate is a non-owning reference.
  auto shownAd = loadInterstitial("unit");
  std::weak_ptr<RecordingContentDelegate> weakDelegate;
  {
    auto gone = std::make_shared<RecordingContentDelegate>();
    weakDelegate = gone;
    shownAd->setFullScreenContentDelegate(gone);
  }
  EXPECT_TRUE(weakDelegate.expired());
  // With the delegate gone, presenting and a root-level dismissal still run, and the ad stops
  // showing.
  shownAd->present(shown.root);
  env.fastForwardBy(ui::kTransitionDuration);
  shown.root->dismiss(true);
  env.fastForwardBy(ui::kTransitionDuration);
  EXPECT_FALSE(shownAd->isShowing());
}

TEST_F(FullScreenAdTest, AScreenDroppedByARootSwitchStillClosesItsAd) {
  ShownWindow shown;
  env.runUntilIdle();
  auto ad = loadInterstitial("unit");
  auto delegate = std::make_shared<RecordingContentDelegate>();
  ad->setFullScreenContentDelegate(delegate);
  ad->present(shown.root);
  env.fastForwardBy(ui::kTransitionDuration);
  // Replacing the root takes the ad screen away without a dismissal; both callbacks still come
  // once queued work runs.
  shown.window->setRootViewController(std::make_shared<ui::ViewController>());
  env.runUntilIdle();
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"will", "did"}));
  EXPECT_FALSE(ad->isShowing());
}

TEST_F(FullScreenAdTest, AnAdCoveredByAnotherScreenIsNotClosedUntilItLeaves) {
  ShownWindow shown;
  env.runUntilIdle();
  auto ad = loadInterstitial("unit");
  auto delegate = std::make_shared<RecordingContentDelegate>();
  ad->setFullScreenContentDelegate(delegate);
  ad->present(shown.root);
  env.fastForwardBy(ui::kTransitionDuration);
  auto cover = std::make_shared<ui::ViewController>();
  cover->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  // The cover is presented from the ad screen, full screen, so the ad stays presented but hidden.
  shown.root->presentedViewController()->present(cover, false);
  env.runUntilIdle();
  EXPECT_TRUE(delegate->events.empty()) << "covered is not closed";
  // Dismissing from the bottom takes the ad and the screen over it; the ad screen, never
  // uncovered, closes its ad as it goes.
  shown.root->dismiss(false);
  // The test's own reference is dropped so the cover can go with the dismissal.
  cover.reset();
  env.runUntilIdle();
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"will", "did"}));
}

// No ScriptedAds here, so the demo back end stays installed.
class DemoBackendTest : public ::testing::Test {
 protected:
  ::testing::TaskEnvironment env;
};

TEST_F(DemoBackendTest, OutcomesAndDelayComeFromSettings) {
  auto& settings = foundation::Settings::shared();
  DemoBackend demo;
  LoadRecord banner{AdKind::Banner, "unit", {}, 1};
  LoadRecord native{AdKind::Native, "unit", {}, 1};
  EXPECT_EQ(demo.answer(banner).outcome, Outcome::NoFill) << "nothing is served unless asked for";
  // Half a second is the default delay.
  EXPECT_EQ(demo.answer(banner).delay, core::seconds(0.5));

  settings.setOverride(setting::kOutcome, "fill");
  settings.setOverride(setting::kBannerOutcome, "fail_to_present");
  // The delay setting is read as seconds: "2" gives two.
  settings.setOverride(setting::kLoadDelay, "2");
  EXPECT_EQ(demo.answer(banner).outcome, Outcome::FailToPresent) << "a kind's own outcome wins";
  EXPECT_EQ(demo.answer(native).outcome, Outcome::Fill);
  EXPECT_EQ(demo.answer(native).delay, core::seconds(2));

  settings.setOverride(setting::kOutcome, "sometimes");
  // A negative delay falls back to the half-second default, just as an unknown outcome text counts
  // as unset.
  settings.setOverride(setting::kLoadDelay, "-1");
  EXPECT_EQ(demo.answer(native).outcome, Outcome::NoFill) << "an unknown text counts as unset";
  EXPECT_EQ(demo.answer(native).delay, core::seconds(0.5));
  // Overrides live on the shared settings, so each is cleared for the tests that follow.
  for (const char* key : {setting::kOutcome, setting::kBannerOutcome, setting::kLoadDelay})
    settings.setOverride(key, std::nullopt);
}

TEST_F(DemoBackendTest, TheDemoBackendIsInstalledUntilATestInstallsAnother) {
  EXPECT_TRUE(std::dynamic_pointer_cast<DemoBackend>(backend()));
  {
    ScriptedAds scripted;
    // While the scripted object lives, backend() is its back end; once it is destroyed the demo
    // one returns.
    EXPECT_EQ(backend().get(), &scripted.backend());
  }
  EXPECT_TRUE(std::dynamic_pointer_cast<DemoBackend>(backend()));
}

}  // namespace
}  // namespace ads
