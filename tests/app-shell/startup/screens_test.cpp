// The screens of the start-up road once they are up: tab bar, policy, onboarding and settings.
#include "app-shell/ads/ad_counters.h"
#include "app-shell/config/app_flags.h"
#include "app-shell/onboard_vc.h"
#include "app-shell/policy_pages.h"
#include "app-shell/policy_vc.h"
#include "app-shell/setting_vc.h"
#include "app-shell/tab_bar_controller.h"
#include "platform/foundation/settings.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/color.h"
#include "platform/ui/controller_hierarchy.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/store_review_controller.h"
#include "startup_fixture.h"

namespace lumora::test {
namespace {

// Expects the named catalog colour to be registered. Tests compare against it rather than a fixed
// value.
ui::Color accent() { return ui::Color::named("AccentColor").value(); }

class ScreensTest : public StartupTest {
 protected:
  // A later run brought to the tab bar; `latest` decides whether ads may be shown.
  std::shared_ptr<TabBarController> openTabBar(const std::string& reply) {
    // Storing isLogin before launch makes this a later run.
    foundation::UserDefaults::standard().set(true, "isLogin");
    serveConfig(reply);
    launch();
    // EXPECT, not ASSERT, because gtest's ASSERT only works in functions returning void. On
    // failure the cast below can still return null for the caller to check.
    EXPECT_TRUE(waitForConfig());
    reachTheMark();
    env.runUntilIdle();
    return std::dynamic_pointer_cast<TabBarController>(window->rootViewController());
  }

  std::shared_ptr<SettingVC> openSettings(const std::string& reply) {
    auto tabs = openTabBar(reply);
    if (!tabs) return nullptr;
    // Selected from code: a tap would first present the interstitial.
    tabs->setSelectedIndex(4);
    env.runUntilIdle();
    // The fifth tab is expected to be the settings screen; otherwise the cast gives null.
    return std::dynamic_pointer_cast<SettingVC>(tabs->selectedViewController());
  }

  // A screen of the storyboard shown as the key window's root.
  template <typename T>
  std::shared_ptr<T> showScene(const char* identifier) {
    // A failed cast puts a null screen in as root; each caller asserts on the returned pointer.
    auto screen = std::dynamic_pointer_cast<T>(ui::Storyboard::named("Main")->instantiateViewController(identifier));
    window = ui::Window::make();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    env.runUntilIdle();
    return screen;
  }

  std::vector<std::string> openedURLs() const {
    std::vector<std::string> urls;
    for (const auto& opened : ui::Application::shared().openedURLs()) urls.push_back(opened.url);
    return urls;
  }
};

TEST_F(ScreensTest, TheThirdTabKeepsTheAccentColourAndEveryTapRunsTheInterstitialRule) {
  auto tabs = openTabBar(configReply(0));
  ASSERT_TRUE(tabs);
  auto bar = tabs->tabBar();
  const auto& items = bar->items();
  ASSERT_EQ(items.size(), 5u);
  // Selected items are tinted with the accent colour and unselected ones gray.
  EXPECT_EQ(bar->tintColor(), accent());
  EXPECT_EQ(bar->unselectedItemTintColor(), ui::Color::gray());
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    for (const auto& image : {items[i]->image(), items[i]->selectedImage()}) {
      ASSERT_TRUE(image);
      // Only the middle item's images carry their own accent tint and render as original, so they
      // keep that colour whether selected or not. The other items' images have no tint.
      if (i == 2) {
        EXPECT_EQ(image->tintColor(), accent());
        EXPECT_EQ(image->renderingMode(), ui::ImageRenderingMode::AlwaysOriginal);
      } else {
        EXPECT_FALSE(image->tintColor());
      }
    }
  }
  // Item 0, the selected one, resolves to the accent colour, and item 1 resolves to the gray
  // unselected tint.
  EXPECT_EQ(bar->effectiveTint(0), accent());
  EXPECT_EQ(bar->effectiveTint(1), ui::Color::gray());

  // Ads allowed, interstitial entry on: the tap on the tab already selected counts too.
  ASSERT_TRUE(isShowAds.load());
  // The counter starts at -1. A tap on the already selected first tab moves it to 0 and sets
  // hasShownFirstInterstitial to 1.
  EXPECT_EQ(interstitialAdCounter.load(), -1);
  bar->tapItem(0);
  EXPECT_EQ(tabs->selectedIndex(), 0);
  EXPECT_EQ(interstitialAdCounter.load(), 0);
  EXPECT_EQ(hasShownFirstInterstitial.load(), 1u);
}

TEST_F(ScreensTest, ATabBarWithFewerThanThreeItemsKeepsItsImages) {
  // Built by hand with only two items, so no item image gets a tint, while the bar itself still
  // gets the accent colour.
  auto tabs = std::make_shared<TabBarController>();
  std::vector<std::shared_ptr<ui::ViewController>> screens;
  for (const char* symbol : {"house", "gearshape"}) {
    auto screen = std::make_shared<ui::ViewController>();
    screen->setTabBarItem(std::make_shared<ui::TabBarItem>(std::nullopt, ui::Image::systemName(symbol), nullptr));
    screens.push_back(screen);
  }
  tabs->setViewControllers(screens);
  tabs->loadViewIfNeeded();
  for (const auto& item : tabs->tabBar()->items()) EXPECT_FALSE(item->image()->tintColor());
  EXPECT_EQ(tabs->tabBar()->tintColor(), accent());
}

TEST_F(ScreensTest, PolicyBoxesToggleAndTheSentencesOpenTheirPages) {
  // The base has a trailing slash here and none in the settings-row test, yet both yield the same
  // full URLs.
  foundation::Settings::shared().setOverride(kPolicySiteSetting, "https://policies.example/");
  auto policy = showScene<PolicyVC>("PolicyVC");
  ASSERT_TRUE(policy);

  auto privacy = policy->lbl_privacy.lock();
  ASSERT_TRUE(privacy->attributedText());
  EXPECT_EQ(privacy->attributedText()->string(), "I agree and accept Privacy Policy");
  auto highlighted = privacy->attributedText()->attributes(19);
  EXPECT_EQ(highlighted.foregroundColor, accent());
  EXPECT_EQ(highlighted.font, ui::Font::named("ZalandoSans-Medium", 16));
  EXPECT_EQ(highlighted.underlineStyle, ui::UnderlineStyle::single);
  EXPECT_FALSE(privacy->attributedText()->attributes(0).foregroundColor);
  EXPECT_FALSE(privacy->attributedText()->attributes(0).underlineStyle);
  EXPECT_EQ(policy->lbl_terms.lock()->attributedText()->string(), "I agree and accept Terms of Use");

  // The box toggles between the two symbols; continue follows both boxes.
  auto box = policy->btn_privacy.lock();
  auto proceed = policy->btn_continue.lock();
  // One tap checks the privacy box. With terms also checked, continue enables; a second privacy
  // tap unchecks the box and disables continue again.
  box->sendActions(ui::ControlEvent::kTouchUpInside);
  EXPECT_EQ(box->image(ui::ControlStates::kNormal)->symbolName(), std::optional<std::string>("checkmark.square.fill"));
  policy->btn_terms.lock()->sendActions(ui::ControlEvent::kTouchUpInside);
  EXPECT_TRUE(proceed->isEnabled());
  box->sendActions(ui::ControlEvent::kTouchUpInside);
  EXPECT_EQ(box->image(ui::ControlStates::kNormal)->symbolName(), std::optional<std::string>("square"));
  EXPECT_FALSE(proceed->isEnabled());
  // Calling the handler directly while continue is disabled leaves the policy screen as root and
  // isLogin false.
  policy->continueTapped(*proceed);
  EXPECT_EQ(window->rootViewController(), policy);
  EXPECT_FALSE(isLogin.load());

  // A tap anywhere on a sentence opens its page, whatever the boxes show.
  privacy->gestureRecognizers().front()->fire();
  policy->lbl_terms.lock()->gestureRecognizers().front()->fire();
  // Pages open in tap order.
  EXPECT_EQ(openedURLs(), (std::vector<std::string>{
                              "https://policies.example/2025/10/privacy-policy-for-lumora-downloader.html",
                              "https://policies.example/2025/10/terms-conditions-for-lumora-downloader.html"}));
  EXPECT_TRUE(env.log().contains("Privacy Policy tapped"));
  EXPECT_TRUE(env.log().contains("Terms of Use tapped"));
}

TEST_F(ScreensTest, PolicyWelcomeFollowsTheNameAndTheBottomPanelIsRoundedOnTheNextTurn) {
  auto policy = showScene<PolicyVC>("PolicyVC");
  auto welcome = policy->lbl_welcome.lock();
  EXPECT_FALSE(welcome->text());
  // Before 0.6 seconds the welcome label has no text. After that, it holds the text, shown by a
  // 0.6-second push transition from the bottom at full alpha.
  env.fastForwardBy(0.6);
  EXPECT_EQ(welcome->text(), std::optional<std::string>("Welcome"));
  ASSERT_FALSE(welcome->layer()->addedTransitions().empty());
  auto push = welcome->layer()->addedTransitions().back();
  EXPECT_EQ(push.type, ui::Transition::Type::Push);
  EXPECT_EQ(push.subtype, ui::Transition::Subtype::FromBottom);
  EXPECT_EQ(push.duration, 0.6);
  EXPECT_EQ(welcome->alpha(), 1);
  // The rounding shows as a mask on the bottom panel's layer.
  EXPECT_TRUE(policy->view_bottom.lock()->layer()->mask());
}

TEST_F(ScreensTest, OnboardingPictureFollowsTheNotch) {
  struct Case {
    ui::ScreenProfile profile;
    double top;
    double height;
  };
  // A notched screen gives the picture a top of 60 and a height of 180; a screen without a notch
  // gives 30 and 120. view_edit stays hidden in both.
  for (const auto& c : {Case{ui::ScreenProfile::notched(), 60, 180}, Case{ui::ScreenProfile::noNotch(), 30, 120}}) {
    ui::Screen::main().setProfile(c.profile);
    auto onboard = showScene<OnboardVC>("OnboardVC");
    ASSERT_TRUE(onboard);
    EXPECT_EQ(onboard->top_of_img.lock()->constant, c.top);
    EXPECT_EQ(onboard->height_of_img.lock()->constant, c.height);
    EXPECT_TRUE(onboard->view_edit.lock()->isHidden());
  }
}

TEST_F(ScreensTest, ASkippedSecondSlotHidesOnlyItsOwnContainer) {
  // Native ads on with every second request served: the first page's slot gets an ad, the
  // second page's request is skipped.
  std::string reply = configReply(0);
  // The test stops here if the reply no longer contains this exact native entry text, since the
  // replacement below depends on finding it.
  auto at = reply.find(R"({"count":1,"link":"native-unit","status":0})");
  ASSERT_NE(at, std::string::npos);
  reply.replace(at, std::string(R"({"count":1,"link":"native-unit","status":0})").size(),
                R"({"count":2,"link":"native-unit","status":1})");
  serveConfig(reply);
  launch();
  ASSERT_TRUE(waitForConfig());
  reachTheMark();
  env.runUntilIdle();
  auto onboard = std::dynamic_pointer_cast<OnboardVC>(startNavigation()->topViewController());
  ASSERT_TRUE(onboard);
  env.fastForwardBy(1.0);
  auto first = onboard->native[0].lock();
  auto second = onboard->native[1].lock();
  EXPECT_FALSE(first->isHidden());
  // Forced visible first, so the check after the tap shows that the skipped request is what hides
  // it.
  second->setHidden(false);
  auto buttons = ui::findViews(onboard->view(), "btn_next");
  // The first next button moves to the second page. Its skipped request hides slot 1, with tag 1,
  // and leaves slot 0 visible.
  std::dynamic_pointer_cast<ui::Control>(buttons[0])->sendActions(ui::ControlEvent::kTouchUpInside);
  env.runUntilIdle();
  EXPECT_TRUE(second->isHidden());
  EXPECT_FALSE(first->isHidden());
  EXPECT_EQ(second->tag(), 1);

  // Only the slots 0 and 1 exist: other tags change nothing.
  for (int tag : {-1, 2, 7}) onboard->setNativeSlotHidden(true, tag);
  EXPECT_FALSE(first->isHidden());
}

TEST_F(ScreensTest, SettingsTableIsSizedFromItsRowsWithDividersUnderEachSectionsLastRow) {
  auto settings = openSettings(configReply(0));
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->height_of_table.lock()->constant, 540);
  auto table = settings->table_setting.lock();
  ASSERT_EQ(table->numberOfSections(), 3);
  struct Row {
    int section, row;
    const char* title;
    bool dividerShown;
  };
  // Only Permission and Rate App show a divider, the last rows of sections 0 and 1. No row in the
  // last section shows one.
  const Row rows[] = {{0, 0, "Permission", true},     {1, 0, "Share App", false},
                      {1, 1, "Rate App", true},       {2, 0, "Privacy Policy", false},
                      {2, 1, "Terms & Conditions", false}, {2, 2, "EULA", false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.title);
    auto ip = ui::IndexPath::forRow(r.row, r.section);
    EXPECT_EQ(table->rectForRow(ip).size.height, 80);
    // Cells come from the controller's data-source method, so the check sees what the table would
    // display.
    auto cell = std::dynamic_pointer_cast<SettingTVC>(settings->cellForRow(*table, ip));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->lbl_setting.lock()->text(), std::optional<std::string>(r.title));
    EXPECT_EQ(cell->lbl_setting.lock()->font(), ui::Font::named("ZalandoSans-Medium", 16));
    EXPECT_EQ(!cell->view_divider.lock()->isHidden(), r.dividerShown);
  }
}

TEST_F(ScreensTest, EachSettingsRowDoesWhatItSays) {
  foundation::Settings::shared().setOverride(kPolicySiteSetting, "https://policies.example");
  foundation::Settings::shared().setOverride(foundation::setting::kStoreAppId, "1234567890");
  auto settings = openSettings(configReply(0));
  ASSERT_TRUE(settings);
  auto table = settings->table_setting.lock();
  // Each tap drains the queue and waits out a transition, so any presented sheet is in place
  // before the next check.
  auto tap = [&](int section, int row) {
    table->tapRow(ui::IndexPath::forRow(row, section));
    env.runUntilIdle();
    env.fastForwardBy(ui::kTransitionDuration);
  };

  tap(0, 0);
  // Permission opens the app-settings URL and nothing else.
  EXPECT_EQ(openedURLs(), std::vector<std::string>{"app-settings:"});

  tap(1, 0);
  auto sheet = std::dynamic_pointer_cast<ui::ActivityViewController>(settings->presentedViewController());
  ASSERT_TRUE(sheet);
  // The share sheet is dismissed so the later rows are tapped with nothing presented.
  sheet->dismiss(false);
  env.runUntilIdle();

  // The review counter is global, so the check compares against its value before the Rate App tap.
  size_t reviews = ui::StoreReviewController::requestCount();
  tap(1, 1);
  EXPECT_EQ(ui::StoreReviewController::requestCount(), reviews + 1);

  // The three legal rows open their pages in row order, after the settings URL.
  tap(2, 0);
  tap(2, 1);
  tap(2, 2);
  EXPECT_EQ(openedURLs(), (std::vector<std::string>{
                              "app-settings:",
                              "https://policies.example/2025/10/privacy-policy-for-lumora-downloader.html",
                              "https://policies.example/2025/10/terms-conditions-for-lumora-downloader.html",
                              "https://policies.example/2025/10/end-user-license-agreement-eula-of-lumora.html"}));
}

TEST_F(ScreensTest, TheBannerIsRequestedWhenAdsMayShowAndShownWhenOneArrives) {
  auto settings = openSettings(configReply(0));
  ASSERT_TRUE(settings);
  auto banner = settings->banner.lock();
  // Exactly one banner load, for the banner unit from the reply, sized as an anchored adaptive
  // banner for the banner view's width.
  auto requests = ads->loads(ads::AdKind::Banner);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].adUnitID, "banner-unit");
  EXPECT_EQ(banner->adSize(), ads::currentOrientationAnchoredAdaptiveBanner(banner->frame().size.width));
  EXPECT_EQ(banner->rootViewController(), settings);
  EXPECT_EQ(settings->objBanner->view, banner);
  // The load completes on the run loop. Afterwards the banner shows, the success line is logged,
  // and bannerAdCounter is 1.
  env.runUntilIdle();
  EXPECT_FALSE(banner->isHidden());
  EXPECT_TRUE(env.log().contains("Message: 🟢 Show Banner View"));
  EXPECT_EQ(bannerAdCounter.load(), 1);
}

TEST_F(ScreensTest, WithoutAdsTheBannerIsHiddenAndNeverRequested) {
  // With "0.1" as the second argument, isShowAds ends false. The banner stays hidden and is never
  // loaded, while the count and load lines are still logged.
  auto settings = openSettings(configReply(0, "0.1"));
  ASSERT_TRUE(settings);
  ASSERT_FALSE(isShowAds.load());
  EXPECT_TRUE(settings->banner.lock()->isHidden());
  EXPECT_EQ(ads->loadCount(ads::AdKind::Banner), 0u);
  EXPECT_TRUE(env.log().contains("Banner Count:: 0"));
  EXPECT_TRUE(env.log().contains("Banner get load..."));
}

TEST_F(ScreensTest, AFailedBannerIsHiddenAndLogged) {
  // A NoFill outcome for the banner unit makes the load fail, which hides the banner and logs the
  // error line.
  ads->setOutcome("banner-unit", ads::Outcome::NoFill);
  auto settings = openSettings(configReply(0));
  ASSERT_TRUE(settings);
  env.runUntilIdle();
  EXPECT_TRUE(settings->banner.lock()->isHidden());
  EXPECT_TRUE(env.log().contains("Error: 🔴 Hide Banner View"));
}

}  // namespace
}  // namespace lumora::test
