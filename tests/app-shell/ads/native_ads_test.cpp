/*
 * Tests showNativeAd and the card built from its nib. An arriving ad fills the card, which is
 * pinned to its slot and styled. Rendering at several slot heights checks that nothing draws past
 * the slot. The tests also cover a held ad shown at once and then replaced, a failed reload that
 * keeps the earlier ad, off or disallowed entries, one counter shared by all screens, a two-slot
 * hub and a screen released before its ad arrives. The fixture scripts a native entry with count 1
 * and a full set of assets.
 */
#include "ads_fixture.h"
#include "app-shell/ads/ad_counters.h"
#include "app-shell/ads/google_native_ads_custome_view4.h"
#include "app-shell/ads/show_native_ad.h"
#include "app-shell/config/app_flags.h"
#include "platform/ui/button.h"
#include "platform/ui/graphics_context.h"
#include "platform/ui/image_renderer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/view_drawing.h"

namespace lumora::test {
namespace {

class NativeAdsTest : public AdsTest {
 protected:
  NativeAdsTest() {
    setNative(entry(1, 1, "native-unit"));
    ads::NativeAdAssets assets;
    assets.headline = "First";
    assets.body = "Body text";
    assets.callToAction = "Install";
    assets.icon = ui::Image::filled(ui::Color::systemBlue(), {4, 4});
    scripted->setNativeAssets("native-unit", assets);
  }

  static std::shared_ptr<ui::Label> label(const std::shared_ptr<GoogleNativeAdsCustomeView4>& card, const char* outlet) {
    // Null if the outlet is missing or is not a label.
    return std::dynamic_pointer_cast<ui::Label>(card->viewWithOutletName(outlet));
  }
  static size_t edgeConstraintsOf(const std::shared_ptr<ui::View>& container, const std::shared_ptr<ui::View>& view) {
    size_t n = 0;
    // Counts the container's constraints whose first item is the view; four means a single set of
    // edge pins.
    for (auto& c : container->constraints()) n += c->firstItem() == view ? 1 : 0;
    return n;
  }
};

TEST_F(NativeAdsTest, AServedSlotShowsTheArrivingAdInTheFilledCard) {
  auto screen = std::make_shared<SlotScreen>();
  auto slot = screen->native[0];
  auto manager = screen->objNative[0];
  ASSERT_TRUE(manager->nativeView) << "the card comes from its nib with the manager";
  showNativeAd(slot, screen, manager, 0);
  // The request is only queued here, so with no ad held the slot is hidden first.
  EXPECT_EQ(screen->events, (std::vector<std::string>{"fail 0"})) << "nothing held yet";
  ASSERT_EQ(scripted->loadCount(ads::AdKind::Native), 1u);
  auto request = scripted->loads(ads::AdKind::Native)[0];
  EXPECT_EQ(request.adUnitID, "native-unit");
  EXPECT_EQ(request.numberOfAds, 1);
  EXPECT_EQ(request.rootViewController.lock(), screen);

  env.runUntilIdle();
  // When the scripted ad arrives, the delegate hears "load 0" and the slot is shown.
  EXPECT_EQ(screen->events, (std::vector<std::string>{"fail 0", "load 0"}));
  EXPECT_FALSE(slot->isHidden());
  auto card = manager->nativeView;
  EXPECT_EQ(card->superview(), slot);
  EXPECT_EQ(card->frame(), slot->bounds());
  EXPECT_EQ(edgeConstraintsOf(slot, card), 4u);
  EXPECT_EQ(manager->NATIVE_ADS, card->nativeAd);
  EXPECT_EQ(label(card, "lbl_headline")->text(), "First");
  // The body text is shown with a leading tab.
  EXPECT_EQ(label(card, "lbl_body")->text(), "\tBody text");
  auto action = std::dynamic_pointer_cast<ui::Button>(card->viewWithOutletName("btn_action"));
  EXPECT_EQ(action->title(ui::ControlStates::kNormal), "Install");
  // The call-to-action button takes no touches itself.
  EXPECT_FALSE(action->isUserInteractionEnabled());
  EXPECT_TRUE(std::dynamic_pointer_cast<ui::ImageView>(card->viewWithOutletName("img_icon"))->image());
  EXPECT_EQ(env.log().systemLines(), (std::vector<std::string>{"Message: 🟢 Show Native View"}));

  auto adView = card->adUIView.lock();
  EXPECT_EQ(adView->nativeAd(), manager->NATIVE_ADS);
  EXPECT_EQ(adView->layer()->cornerRadius(), 12);
  EXPECT_FALSE(adView->layer()->masksToBounds()) << "the shadow shows";
  EXPECT_EQ(adView->layer()->shadowColor(), ui::Color::black());
  EXPECT_FLOAT_EQ(adView->layer()->shadowOpacity(), 0.2f);
  EXPECT_EQ(adView->layer()->shadowRadius(), 5);
  EXPECT_EQ(adView->backgroundColor(), ui::Color::systemGray6());
}

// The card fills slots of every height the screens give it, lays its assets out inside, and draws
// nothing past the slot: a control just under the slot stays whole.
TEST_F(NativeAdsTest, ACardTakesItsSlotsSizeAndDrawsNothingOutsideIt) {
  // Slot heights from a short row up to a full slot; the media view appears only from 140 upward.
  for (double height : {88.0, 110.0, 200.0, 300.0}) {
    SCOPED_TRACE(height);
    auto root = std::make_shared<ui::View>(ui::Rect{0, 0, 390, 420});
    root->setBackgroundColor(ui::Color::white());
    const ui::Rect slotFrame{16, 60, 358, height};
    auto screen = std::make_shared<SlotScreen>();
    auto slot = screen->native[0];
    slot->setFrame(slotFrame);
    // A red control sits directly under the slot, so any overdraw by the card or its shadow would
    // cover it.
    auto next = std::make_shared<ui::View>(ui::Rect{16, slotFrame.maxY(), 358, 40});
    next->setBackgroundColor(ui::Color::red());
    root->addSubview(slot);
    root->addSubview(next);
    showNativeAd(slot, screen, screen->objNative[0], 0);
    env.runUntilIdle();
    root->layoutIfNeeded();

    auto card = screen->objNative[0]->nativeView;
    ASSERT_FALSE(slot->isHidden());
    EXPECT_EQ(card->frame(), slot->bounds());
    EXPECT_TRUE(card->clipsToBounds());
    auto adView = card->adUIView.lock();
    for (const char* outlet : {"img_icon", "lbl_headline", "lbl_body", "view_media", "btn_action"}) {
      auto asset = card->viewWithOutletName(outlet);
      ASSERT_TRUE(asset) << outlet;
      if (asset->isHidden()) continue;
      const ui::Rect inCard = asset->convert(asset->bounds(), card.get());
      EXPECT_GT(inCard.size.width * inCard.size.height, 0) << outlet;
      const ui::Rect b = card->bounds();
      // Each visible asset, converted into card coordinates, must lie wholly inside the card's
      // bounds.
      EXPECT_TRUE(inCard.minX() >= b.minX() && inCard.minY() >= b.minY() && inCard.maxX() <= b.maxX() &&
                  inCard.maxY() <= b.maxY())
          << outlet << " lies outside the card";
    }
    auto action = card->viewWithOutletName("btn_action");
    EXPECT_FALSE(action->isHidden()) << "the call to action shows in every slot";
    EXPECT_EQ(card->viewWithOutletName("view_media")->isHidden(), height < 140) << "no media in a row";

    // Renders the whole root to pixels for the overdraw check.
    auto picture = ui::GraphicsImageRenderer(root->bounds()).image([&](ui::GraphicsContext&) {
      ui::drawHierarchy(*root, root->bounds());
    });
    int outside = 0, red = 0, actionBlue = 0;
    const auto& px = picture->pixels();
    for (int y = 0; y < px.height; ++y)
      for (int x = 0; x < px.width; ++x) {
        const ui::Color c = picture->pixelColor(x, y);
        const bool isRed = c.r > 0.95 && c.g < 0.05 && c.b < 0.05;
        red += isRed ? 1 : 0;
        if (slotFrame.contains(ui::Point{x + 0.5, y + 0.5})) {
          actionBlue += (c.r < 0.05 && c.g > 0.4 && c.g < 0.55 && c.b > 0.95) ? 1 : 0;
        } else if (!isRed && !(c.r > 0.99 && c.g > 0.99 && c.b > 0.99)) {
          ++outside;
        }
      }
    EXPECT_EQ(outside, 0) << "the card or its shadow drew past its slot";
    // Every pixel of the 358 by 40 control must still be red.
    EXPECT_EQ(red, 358 * 40) << "the control under the slot is covered";
    // Pixels inside the slot in the call-to-action's colour range show that the button was drawn.
    EXPECT_GT(actionBlue, 100) << "the call to action is drawn";
  }
}

TEST_F(NativeAdsTest, AServedSlotShowsTheHeldAdAtOnceThenTheFreshOneWithoutPilingConstraints) {
  auto screen = std::make_shared<SlotScreen>();
  showNativeAd(screen->native[0], screen, screen->objNative[0], 0);
  env.runUntilIdle();
  auto first = screen->objNative[0]->NATIVE_ADS;
  // Hides the slot and clears the events, so the second call's effects stand alone.
  screen->native[0]->setHidden(true);
  screen->events.clear();

  ads::NativeAdAssets bare;
  bare.headline = "Second";
  scripted->setNativeAssets("native-unit", bare);
  showNativeAd(screen->native[0], screen, screen->objNative[0], 0);
  // The second call shows the already held ad at once, before the new request completes.
  EXPECT_EQ(screen->events, (std::vector<std::string>{"load 0"})) << "the held ad at once";
  EXPECT_FALSE(screen->native[0]->isHidden());
  env.runUntilIdle();
  auto card = screen->objNative[0]->nativeView;
  EXPECT_NE(screen->objNative[0]->NATIVE_ADS, first);
  EXPECT_EQ(label(card, "lbl_headline")->text(), "Second");
  // The new assets have no body or icon, so the body label holds only the tab and the icon is
  // empty.
  EXPECT_EQ(label(card, "lbl_body")->text(), "\t") << "no body: only the tab";
  EXPECT_FALSE(std::dynamic_pointer_cast<ui::ImageView>(card->viewWithOutletName("img_icon"))->image());
  EXPECT_EQ(edgeConstraintsOf(screen->native[0], card), 4u) << "pinned three times, one set of edges";
}

TEST_F(NativeAdsTest, AFailedRequestAfterASuccessLeavesTheEarlierAd) {
  auto screen = std::make_shared<SlotScreen>();
  showNativeAd(screen->native[0], screen, screen->objNative[0], 0);
  env.runUntilIdle();
  auto held = screen->objNative[0]->NATIVE_ADS;
  scripted->setOutcome("native-unit", ads::Outcome::NoFill);
  env.log().clear();
  // Reloads directly with no fill; the completion must not run.
  screen->objNative[0]->loadNativeAd(screen, [](std::shared_ptr<ads::NativeAd>) { FAIL() << "no ad came"; });
  env.runUntilIdle();
  EXPECT_EQ(screen->objNative[0]->NATIVE_ADS, held);
  EXPECT_FALSE(screen->native[0]->isHidden());
  EXPECT_EQ(label(screen->objNative[0]->nativeView, "lbl_headline")->text(), "First");
  EXPECT_EQ(env.log().consoleLines(), (std::vector<std::string>{"Request Error: No ad to show."}));
  // The failure is logged, but the earlier ad, the visible slot and the headline stay as they
  // were.
  EXPECT_EQ(env.log().systemLines(), (std::vector<std::string>{"Alert: 🔴 Hide Native View"}));
}

TEST_F(NativeAdsTest, NativeEntryOffOrAdsNotAllowedRequestNothingOnServedCalls) {
  // The first pass switches the entry off while ads are allowed; the second leaves the entry on
  // but disallows ads.
  for (bool entryOff : {true, false}) {
    SCOPED_TRACE(entryOff);
    nativeAdCounter = 0;
    setNative(entry(entryOff ? 0 : 1, 1, "native-unit"));
    isShowAds = entryOff;
    auto screen = std::make_shared<SlotScreen>();
    screen->native[0]->setHidden(false);  // as the screen set it up
    showNativeAd(screen->native[0], screen, screen->objNative[0], 0);
    env.runUntilIdle();
    // Neither pass hides the visible slot, notifies the delegate or requests anything, yet each
    // advances the counter to 1.
    EXPECT_TRUE(screen->events.empty());
    EXPECT_FALSE(screen->native[0]->isHidden());
    EXPECT_EQ(scripted->loadCount(ads::AdKind::Native), 0u);
    EXPECT_EQ(nativeAdCounter.load(), 1);
  }
  isShowAds = true;
  auto screen = std::make_shared<SlotScreen>();
  showNativeAd(screen->native[0], screen, screen->objNative[0], 0);
  // With count 1 and the counter at 1, this call is served and requests an ad.
  EXPECT_EQ(scripted->loadCount(ads::AdKind::Native), 1u) << "allowed again: the next served call asks";
}

TEST_F(NativeAdsTest, CallsOfAllScreensShareOneCounter) {
  setNative(entry(1, 3, "native-unit"));
  std::vector<std::shared_ptr<SlotScreen>> screens;  // home, trending, popular, player
  for (int i = 0; i < 4; ++i) {
    screens.push_back(std::make_shared<SlotScreen>());
    // Four screens in a row against one counter with count 3: calls 1 and 4 are served and calls 2
    // and 3 are skipped.
    showNativeAd(screens[i]->native[0], screens[i], screens[i]->objNative[0], 0);
  }
  env.runUntilIdle();
  EXPECT_FALSE(screens[0]->native[0]->isHidden());
  EXPECT_TRUE(screens[1]->native[0]->isHidden());
  EXPECT_TRUE(screens[2]->native[0]->isHidden());
  EXPECT_FALSE(screens[3]->native[0]->isHidden());
  EXPECT_EQ(scripted->loadCount(ads::AdKind::Native), 2u);
  EXPECT_EQ(env.log().count("Native Count::"), 4u);
  EXPECT_TRUE(env.log().contains("Native Count:: 3"));
}

TEST_F(NativeAdsTest, EditingHubWithTwoSlotsServesTheFirstAndHidesTheSecondByItsTag) {
  setNative(entry(1, 2, "native-unit"));
  // With the counter at the count, slot 0's call is served; slot 1's call is skipped, and the
  // counter ends at 2.
  nativeAdCounter = 2;
  auto hub = std::make_shared<SlotScreen>(2);
  hub->native[1]->setHidden(false);
  showNativeAd(hub->native[0], hub, hub->objNative[0], 0);
  showNativeAd(hub->native[1], hub, hub->objNative[1], 1);
  EXPECT_EQ(nativeAdCounter.load(), 2);
  EXPECT_EQ(hub->native[1]->tag(), 1);
  EXPECT_EQ(hub->objNative[1]->tag, 1);
  EXPECT_TRUE(hub->native[1]->isHidden());
  env.runUntilIdle();
  // "fail 0" comes first because nothing is held and "fail 1" marks the skipped slot; "load 0"
  // follows when the ad arrives.
  EXPECT_EQ(hub->events, (std::vector<std::string>{"fail 0", "fail 1", "load 0"}));
  EXPECT_FALSE(hub->native[0]->isHidden());
}

TEST_F(NativeAdsTest, AScreenGoneBeforeItsAdArrivesIsLeftAlone) {
  auto screen = std::make_shared<SlotScreen>();
  auto manager = screen->objNative[0];
  showNativeAd(screen->native[0], screen, manager, 0);
  std::weak_ptr<SlotScreen> weak = screen;
  // Drops the only strong reference before the ad arrives.
  screen.reset();
  EXPECT_TRUE(weak.expired()) << "the request holds no strong reference to its screen";
  env.runUntilIdle();
  // After the ad arrives, either no ad is kept or the card is not attached to any view.
  EXPECT_TRUE(manager->NATIVE_ADS == nullptr || manager->nativeView->superview() == nullptr);
}

}  // namespace
}  // namespace lumora::test
