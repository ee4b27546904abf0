/*
 * Drives the open-ad screen through its life, with scripted ad outcomes and a clock the test moves
 * by hand. Each test presents the screen from the main storyboard the way an activation does, then
 * moves time with runUntilIdle and fastForwardBy to check when the screen leaves and how. It can
 * leave as the ad closes, 0.6 s after a failed load, or at once when ads are off. One test stacks
 * several screens, each over the last, and checks that each one dismisses only itself. The
 * loading-bar tests read the recorded animations to check that the slide restarts from the track's
 * left end on each appearance.
 */
#include <cmath>

#include "ads_fixture.h"
#include "app-shell/ads/open_ad_vc.h"
#include "app-shell/config/app_flags.h"
#include "platform/ads/ad_screen.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/storyboard.h"

namespace lumora::test {
namespace {

class OpenAdVCTest : public AdsTest {
 protected:
  // Presents the screen as an activation does: from the storyboard, full screen, unanimated.
  std::shared_ptr<OpenAdVC> presentOpenAd() {
    // The cast gives null if the identifier maps to another class; EXPECT_TRUE records that
    // failure but the null is still returned, so the caller fails on its next use.
    auto screen = std::dynamic_pointer_cast<OpenAdVC>(
        ui::Storyboard::named("Main")->instantiateViewController(OpenAdVC::kStoryboardIdentifier));
    EXPECT_TRUE(screen);
    screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    // Unanimated, so the screen counts as presented at once, with no clock movement.
    root->present(screen, false);
    return screen;
  }
};

TEST_F(OpenAdVCTest, LoadsAndShowsTheAdAndClosesUnanimatedAsTheAdStartsToClose) {
  showWindow();
  setOpen(entry(1, 0, "open-unit"));
  auto screen = presentOpenAd();
  // Checked before the loop has run, so the unit id is logged during presentation itself.
  EXPECT_TRUE(env.log().contains("Open Ads ID:  open-unit"));
  // The scripted load completes only when the loop runs, so the ad appears after this point and
  // not before.
  env.runUntilIdle();
  auto ad = std::dynamic_pointer_cast<ads::AdScreen>(screen->presentedViewController());
  ASSERT_TRUE(ad) << "the ad is presented from the screen";
  EXPECT_TRUE(screen->openads);
  // Lets the ad's own presentation transition finish before its close button is tapped.
  env.fastForwardBy(ui::kTransitionDuration);

  ui::tap(ad->view()->viewWithOutletName("btn_close"));
  env.runUntilIdle();
  // Checked right after the tap, before any time passes, so the screen goes while the ad starts to
  // close and not after the ad's close transition.
  EXPECT_FALSE(screen->isPresented()) << "closing with the ad, not after it";
  EXPECT_FALSE(screen->isBeingDismissed()) << "without animation";
  env.fastForwardBy(ui::kTransitionDuration);
  EXPECT_TRUE(presented().empty());
}

// Each row sets whether ads are allowed and which outcome the scripted load gives, then states how
// long the screen stays up and whether it leaves animated.
TEST_F(OpenAdVCTest, EveryFailureClosesTheScreenAsItsRowSays) {
  struct Case {
    const char* name;
    bool showAds;
    std::optional<ads::Outcome> outcome;  // nothing: no request expected
    // Seconds after idle before the screen goes; 0 means runUntilIdle alone must already have
    // closed it.
    double closesAfter;
    bool animated;
    const char* logLine;
  } cases[] = {
      {"ads not allowed", false, std::nullopt, 0, false, nullptr},
      {"load error", true, ads::Outcome::NoFill, 0.6, false,
       "Failed to load app open ad with error: Request Error: No ad to show."},
      {"no ad, no error", true, ads::Outcome::Empty, 0.6, false, nullptr},
      {"presentation fails", true, ads::Outcome::FailToPresent, 0.6, true,
       "Ad failed to present full screen content with error: The ad could not be presented."},
  };
  showWindow();
  setOpen(entry(1, 0, "open-unit"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    isShowAds = c.showAds;
    // The outcome is kept per unit id across rows; the first row sets none because with ads off no
    // request may be made.
    if (c.outcome) scripted->setOutcome("open-unit", *c.outcome);
    // The scripted source keeps counting across rows, so loads are compared as a difference.
    size_t loadsBefore = scripted->loadCount(ads::AdKind::AppOpen);
    env.log().clear();

    auto screen = presentOpenAd();
    env.runUntilIdle();
    // The delay is checked on both sides: for the 0.6 s rows the screen is still up at 0.59 s and
    // gone after 0.01 s more.
    if (c.closesAfter > 0) {
      EXPECT_TRUE(screen->isPresented());
      env.fastForwardBy(c.closesAfter - 0.01);
      EXPECT_TRUE(screen->isPresented()) << "not before " << c.closesAfter << " s";
      env.fastForwardBy(0.01);
    }
    EXPECT_FALSE(screen->isPresented());
    // True only while an animated dismissal runs; only the presentation-failure row expects that.
    EXPECT_EQ(screen->isBeingDismissed(), c.animated);
    EXPECT_EQ(scripted->loadCount(ads::AdKind::AppOpen) - loadsBefore, c.outcome ? 1u : 0u);
    if (c.logLine) {
      EXPECT_TRUE(env.log().contains(c.logLine));
    }
    // No row may ever put an ad on screen.
    EXPECT_TRUE(scripted->presentations().empty());
    // Waits out any animated dismissal so the next row starts with an empty chain.
    env.fastForwardBy(ui::kTransitionDuration);
    EXPECT_TRUE(presented().empty());
  }
}

// Quick activations stack screens; each one closes exactly itself wherever it sits, so all of them
// go, whatever their loads give. A close on a screen that presents another would take the one above.
TEST_F(OpenAdVCTest, StackedScreensEachCloseThemselvesAndAllGo) {
  struct Case {
    const char* name;
    bool showAds;
    ads::Outcome outcome;
    // How many screens are stacked before anyone acts.
    int screens;
  } cases[] = {
      {"ads not allowed", false, ads::Outcome::NoFill, 3},
      {"load errors", true, ads::Outcome::NoFill, 2},
      {"no ads, no errors", true, ads::Outcome::Empty, 3},
      {"filled", true, ads::Outcome::Fill, 2},
      {"filled, three", true, ads::Outcome::Fill, 3},
      {"presentations fail", true, ads::Outcome::FailToPresent, 2},
  };
  showWindow();
  setOpen(entry(1, 0, "open-unit"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    isShowAds = c.showAds;
    scripted->setOutcome("open-unit", c.outcome);
    std::vector<std::shared_ptr<OpenAdVC>> screens;
    for (int i = 0; i < c.screens; ++i) {
      auto screen = std::dynamic_pointer_cast<OpenAdVC>(
          ui::Storyboard::named("Main")->instantiateViewController(OpenAdVC::kStoryboardIdentifier));
      ASSERT_TRUE(screen);
      screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
      // Each new screen goes over the topmost presented controller, or over root when nothing is
      // up, so they nest rather than replace each other.
      auto chain = presented();
      (chain.empty() ? root : chain.back())->present(screen, false);
      screens.push_back(screen);
    }
    // The nesting is checked before time moves, since no screen has closed yet.
    ASSERT_EQ(presented().size(), static_cast<size_t>(c.screens)) << "stacked, one over the other";
    // A person closes each ad that shows, as long as something is up.
    for (int turn = 0; turn < 10 && !presented().empty(); ++turn) {
      // Each turn moves 1 s, which is more than the 0.6 s failure delay; at most ten turns keep
      // the loop bounded.
      env.fastForwardBy(1.0);
      auto chain = presented();
      // The chain can empty during the step, so it is read again before use.
      if (chain.empty()) break;
      // Only an ad on top is tapped; a screen still waiting on its load is left to time.
      if (auto ad = std::dynamic_pointer_cast<ads::AdScreen>(chain.back()))
        ui::tap(ad->view()->viewWithOutletName("btn_close"));
    }
    env.fastForwardBy(1.0);
    EXPECT_TRUE(presented().empty()) << presented().size() << " left on screen";
    // Checks each screen one by one, not just that the chain is empty.
    for (const auto& screen : screens) EXPECT_FALSE(screen->isPresented());
  }
}

// With no link in the open entry, the load still goes out with an empty unit id, and its failure
// closes the screen.
TEST_F(OpenAdVCTest, AnEmptyLinkStillSendsARequestWhoseFailureCloses) {
  showWindow();
  setOpen(entry(1, 0, std::nullopt));
  auto screen = presentOpenAd();
  // 0.6 s is the failure close delay seen in the table above.
  env.fastForwardBy(0.6);
  ASSERT_EQ(scripted->loadCount(ads::AdKind::AppOpen), 1u);
  EXPECT_EQ(scripted->loads()[0].adUnitID, "");
  EXPECT_TRUE(env.log().contains("Open Ads ID:  "));
  EXPECT_FALSE(screen->isPresented());
}

TEST_F(OpenAdVCTest, LoadingBarSlidesFromTheStartOnEveryAppearance) {
  showWindow();
  // Ads are off so no load runs; only the bar's animation is under test.
  isShowAds = false;
  auto screen = presentOpenAd();
  ASSERT_TRUE(screen->isAnimating);
  auto bar = screen->view_progress.lock();
  auto track = screen->view_track.lock();
  ASSERT_TRUE(bar && track);
  // t is the track width, the distance the bar moves.
  double t = track->bounds().size.width;
  // The model layer already holds the end value, the bar shifted right by one track width.
  EXPECT_EQ(bar->transform().tx, t) << "the animation's end state";
  auto record = ui::animation::last();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->duration, 2.0);
  // The slide repeats with constant speed, one crossing every 2 s.
  EXPECT_EQ(record->options, ui::AnimationOption::kRepeat | ui::AnimationOption::kCurveLinear);
  // Each run starts with the bar's centre on the track's left end: (p - t) / 2.
  const double start = bar->bounds().size.width * 0.5 - t * 0.5;
  auto moves = record->changesOf(bar->layer(), "transform");
  ASSERT_FALSE(moves.empty());
  // m41 is the x translation of the start value; e.g. a 40-wide bar on a 200-wide track gives 20 -
  // 100 = -80.
  EXPECT_EQ(std::any_cast<ui::Transform3D>(moves.front().from).m41, start);
  size_t before = ui::animation::records().size();
  // Calling viewDidAppear directly stands for a later appearance; one more record shows the slide
  // was started again.
  screen->viewDidAppear(false);
  EXPECT_EQ(ui::animation::records().size(), before + 1) << "restarted on appearance";
  auto again = ui::animation::last()->changesOf(bar->layer(), "transform");
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(std::any_cast<ui::Transform3D>(again.front().from).m41, start);
}

// The picture, not the record: a restart mid-way replaces the running slide, so the bar crosses the
// track once in 2 s from its left end, as a single slide does.
TEST_F(OpenAdVCTest, ARestartedBarShowsOneSlideFromTheStart) {
  showWindow();
  isShowAds = false;
  auto screen = presentOpenAd();
  auto bar = screen->view_progress.lock();
  auto track = screen->view_track.lock();
  ASSERT_TRUE(bar && track);
  const double t = track->bounds().size.width;
  const double start = bar->bounds().size.width * 0.5 - t * 0.5;
  // Restarts 0.7 s into the first slide, mid-way across the track.
  env.fastForwardBy(0.7);
  screen->viewDidAppear(false);
  // A single animation key means the restart replaced the running slide rather than adding one.
  EXPECT_EQ(bar->layer()->animationKeys().size(), 1u) << "one slide runs";
  double now = 0;
  // Sample times cover two periods, counted from the restart.
  for (double at : {0.0, 0.5, 1.0, 1.5, 1.9, 2.5, 3.0, 3.5}) {
    SCOPED_TRACE(at);
    env.fastForwardBy(at - now);
    now = at;
    // The share of the 2 s period gone; e.g. at 2.5 s, fmod gives 0.5 and share 0.25, so the bar
    // is a quarter of the way from start to t.
    const double share = std::fmod(at, 2.0) / 2.0;
    // A tolerance of 0.5 points absorbs rounding in the presented layer.
    EXPECT_NEAR(bar->layer()->presentedAffineTransform().tx, start + (t - start) * share, 0.5);
  }
}

}  // namespace
}  // namespace lumora::test
