// What a snap says it shows: the texts, pictures and controls an eye finds on the screen, with
// their frames, and nothing it cannot see.
#include "platform/device/snap_sidecar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <nlohmann/json.hpp>

#include "platform/device/screen_snapshot.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace device {
namespace {

std::shared_ptr<ui::Label> label(ui::View& parent, ui::Rect frame, const std::string& outlet,
                                 const std::string& text) {
  auto l = std::make_shared<ui::Label>(frame);
  l->setOutletName(outlet);
  l->setText(text);
  parent.addSubview(l);
  return l;
}

const SnapItem* find(const std::vector<SnapItem>& items, const std::string& outlet) {
  auto it = std::find_if(items.begin(), items.end(), [&](const SnapItem& i) { return i.outlet == outlet; });
  return it == items.end() ? nullptr : &*it;
}

class SnapSidecarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_ = std::make_shared<ui::ViewController>();
    screen_->setViewBuilder([](ui::ViewController&) {
      auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 844));
      root->setBackgroundColor(ui::Color::white());
      label(*root, {20, 100, 200, 30}, "lbl_shown", "Read me");
      label(*root, {20, 140, 200, 30}, "lbl_clear", "Hidden on purpose")->setTextColor(ui::Color::clear());
      label(*root, {20, 180, 200, 30}, "lbl_hidden", "Never shown")->setHidden(true);
      auto button = std::make_shared<ui::Button>(ui::Rect(20, 220, 200, 60));
      button->setOutletName("btn_card");
      button->setTitle("Card", ui::ControlStates::kNormal);
      label(*button, {10, 10, 180, 20}, "lbl_inside", "Inside the card");
      root->addSubview(button);
      auto picture = std::make_shared<ui::ImageView>(ui::Rect(20, 300, 100, 100));
      picture->setOutletName("img_picture");
      picture->setImage(ui::Image::filled(ui::Color::red(), {10, 10}, 1));
      root->addSubview(picture);
      auto empty = std::make_shared<ui::ImageView>(ui::Rect(140, 300, 100, 100));
      empty->setOutletName("img_empty");
      root->addSubview(empty);
      auto slider = std::make_shared<ui::Slider>(ui::Rect(20, 420, 300, 30));
      slider->setOutletName("slider");
      root->addSubview(slider);
      // A title wider than its button is cut; a wrapping label with room for its lines is not.
      auto narrow = std::make_shared<ui::Button>(ui::Rect(20, 470, 36, 36));
      narrow->setOutletName("btn_narrow");
      narrow->setTitle("Close the player", ui::ControlStates::kNormal);
      root->addSubview(narrow);
      label(*root, {20, 520, 120, 60}, "lbl_wraps", "Two short lines")->setNumberOfLines(0);
      label(*root, {20, 600, 120, 20}, "lbl_tooLow", "Three lines of text in a one line frame")
          ->setNumberOfLines(0);
      // Emoji draw from the colour emoji font; a character no font has is drawn as a box.
      label(*root, {20, 640, 350, 30}, "lbl_emoji", "\u2705 Saved video successfully");
      label(*root, {20, 680, 200, 30}, "lbl_missing", "Odd \u0378 sign");
      // Chinese and Japanese draw from the CJK font the project's setup installs.
      label(*root, {220, 680, 160, 30}, "lbl_cjk",
            "\u4e2d\u6587 \u65e5\u672c\u8a9e \u3072\u3089\u304c\u306a");
      // A label that runs under an opaque bar keeps the part above it.
      label(*root, {20, 740, 300, 40}, "lbl_underBar", "Half under the bar");
      auto bar = std::make_shared<ui::View>(ui::Rect(0, 760, 390, 84));
      bar->setOutletName("view_bar");
      bar->setBackgroundColor(ui::Color::white());
      root->addSubview(bar);
      return root;
    });
    window_ = ui::Window::make();
    window_->setRootViewController(screen_);
    window_->makeKeyAndVisible();
    env_.runUntilIdle();
  }

  ::testing::TaskEnvironment env_;
  std::shared_ptr<ui::ViewController> screen_;
  std::shared_ptr<ui::Window> window_;
};

TEST_F(SnapSidecarTest, ListsWhatTheEyeSeesWithItsFrame) {
  const auto items = visibleSnapItems();
  const SnapItem* shown = find(items, "lbl_shown");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->kind, "text");
  EXPECT_EQ(shown->text, "Read me");
  EXPECT_EQ(shown->frame, ui::Rect(20, 100, 200, 30));
  // A clear text colour and a hidden label show nothing; an image view without a picture neither.
  EXPECT_FALSE(find(items, "lbl_clear"));
  EXPECT_FALSE(find(items, "lbl_hidden"));
  EXPECT_FALSE(find(items, "img_empty"));
  // A button's title and the labels inside it are both texts.
  ASSERT_TRUE(find(items, "btn_card"));
  EXPECT_EQ(find(items, "btn_card")->text, "Card");
  ASSERT_TRUE(find(items, "lbl_inside"));
  EXPECT_EQ(find(items, "lbl_inside")->frame, ui::Rect(30, 230, 180, 20));
  ASSERT_TRUE(find(items, "img_picture"));
  EXPECT_EQ(find(items, "img_picture")->kind, "image");
  ASSERT_TRUE(find(items, "slider"));
  EXPECT_EQ(find(items, "slider")->kind, "control");
  ASSERT_TRUE(find(items, "view_bar"));
  EXPECT_EQ(find(items, "view_bar")->kind, "view");
  ASSERT_TRUE(find(items, "btn_narrow") && find(items, "lbl_wraps") && find(items, "lbl_tooLow"));
  EXPECT_TRUE(find(items, "btn_narrow")->cut);
  EXPECT_GT(find(items, "btn_narrow")->lineWidth, 36);
  EXPECT_FALSE(find(items, "lbl_wraps")->cut);
  EXPECT_TRUE(find(items, "lbl_tooLow")->cut);
  EXPECT_FALSE(find(items, "lbl_shown")->cut);
  ASSERT_TRUE(find(items, "lbl_underBar"));
  EXPECT_EQ(find(items, "lbl_underBar")->frame, ui::Rect(20, 740, 300, 20));
  EXPECT_EQ(find(items, "lbl_underBar")->whole, ui::Rect(20, 740, 300, 40));

  // As JSON, frames are in picture pixels.
  const auto json = nlohmann::json::parse(snapItemsJson(items, 3));
  EXPECT_EQ(json["scale"], 3);
  const auto& first = *std::find_if(json["items"].begin(), json["items"].end(),
                                    [](const auto& i) { return i["outlet"] == "lbl_shown"; });
  EXPECT_EQ(first["frame"], nlohmann::json::array({60, 300, 600, 90}));
}

TEST_F(SnapSidecarTest, EmojiDrawInColourAndACharacterNoFontHasIsCounted) {
  auto items = visibleSnapItems();
  ASSERT_TRUE(find(items, "lbl_emoji") && find(items, "lbl_missing") && find(items, "lbl_shown"));
  EXPECT_EQ(find(items, "lbl_emoji")->missingGlyphs, 0);
  EXPECT_EQ(find(items, "lbl_shown")->missingGlyphs, 0);
  EXPECT_EQ(find(items, "lbl_missing")->missingGlyphs, 1);
  ASSERT_TRUE(find(items, "lbl_cjk"));
  EXPECT_EQ(find(items, "lbl_cjk")->missingGlyphs, 0);
  EXPECT_NE(snapItemsJson(items, 3).find("\"missingGlyphs\":1"), std::string::npos);
  // The check mark is a green square: some of its pixels are clearly green, which no text colour
  // of the label (black) and no grey of a box would give.
  auto picture = snapScreen(3);
  ASSERT_TRUE(picture);
  int green = 0;
  for (int y = 3 * 640; y < 3 * 670; ++y)
    for (int x = 3 * 20; x < 3 * 44; ++x) {
      const ui::Color c = picture->pixelColor(x, y);
      if (c.g > c.r + 0.2 && c.g > c.b + 0.2) ++green;
    }
  EXPECT_GT(green, 40);
}

TEST_F(SnapSidecarTest, ALongAlertShowsItsWholeMessageInABoxAsTallAsItsTexts) {
  const auto alertItems = [this](const std::string& message) {
    auto alert = std::make_shared<ui::AlertController>("Update Available", message, ui::AlertController::Style::Alert);
    alert->addAction(std::make_shared<ui::AlertAction>("Update", ui::AlertAction::Style::Default));
    alert->addAction(std::make_shared<ui::AlertAction>("Later", ui::AlertAction::Style::Cancel));
    screen_->present(alert, false);
    env_.runUntilIdle();
    std::vector<SnapItem> items;
    auto picture = snapScreen(3, &items);
    screen_->dismiss(false);
    env_.runUntilIdle();
    return std::make_pair(picture, items);
  };
  const auto [longPicture, longItems] = alertItems(
      "A new version of the app is available. Please update to enjoy the latest features and improvements.");
  const auto [shortPicture, shortItems] = alertItems("Update now.");
  ASSERT_TRUE(longPicture && shortPicture);
  ASSERT_EQ(longItems.size(), 4u);
  ASSERT_EQ(shortItems.size(), 4u);
  const SnapItem& message = longItems[1];
  EXPECT_EQ(message.outlet, "message");
  EXPECT_FALSE(message.cut);
  EXPECT_GT(message.lineWidth, 2 * message.frame.width());  // three lines or more, each whole
  EXPECT_GE(message.frame.height(), 3 * 13);
  // The buttons sit right under the texts: the box grows with the message, and a one-line message
  // leaves no empty band.
  EXPECT_NEAR(longItems[2].frame.minY() - message.frame.maxY(), shortItems[2].frame.minY() - shortItems[1].frame.maxY(),
              0.5);
  EXPECT_LT(shortItems[2].frame.minY() - shortItems[1].frame.maxY(), 24);
  EXPECT_LT(shortItems[1].frame.height(), 20);
  // The message's last line is drawn: dark pixels in its bottom line.
  int ink = 0;
  const ui::Rect last(message.frame.minX(), message.frame.maxY() - 14, message.frame.width(), 14);
  for (int y = static_cast<int>(3 * last.minY()); y < static_cast<int>(3 * last.maxY()); ++y)
    for (int x = static_cast<int>(3 * last.minX()); x < static_cast<int>(3 * last.maxX()); ++x)
      if (longPicture->pixelColor(x, y).r < 0.4) ++ink;
  EXPECT_GT(ink, 30);
}

TEST_F(SnapSidecarTest, AViewPaintedOverAnotherHidesItFromTheList) {
  // A screen pushed over another: its view's background is clear, but a full-screen panel inside it
  // is opaque, so what lies under the panel is not in the picture and not in the list.
  auto cover = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 844));
  auto panel = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 844));
  panel->setBackgroundColor(ui::Color::white());
  cover->addSubview(panel);
  screen_->view()->addSubview(cover);
  EXPECT_TRUE(visibleSnapItems().empty());
  panel->setFrame(ui::Rect(0, 0, 390, 400));
  const auto items = visibleSnapItems();
  EXPECT_FALSE(find(items, "lbl_shown"));
  EXPECT_TRUE(find(items, "lbl_underBar"));
}

TEST_F(SnapSidecarTest, APictureOrSpinnerWithNoSizeIsListedWhereItSits) {
  auto picture = std::make_shared<ui::ImageView>(ui::Rect(200, 100, 0, 0));
  picture->setOutletName("img_flat");
  picture->setImage(ui::Image::filled(ui::Color::red(), {10, 10}, 1));
  screen_->view()->addSubview(picture);
  auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::Large);
  spinner->setFrame(ui::Rect(200, 150, 0, 0));
  spinner->setOutletName("spinner");
  screen_->view()->addSubview(spinner);
  spinner->startAnimating();
  const auto items = visibleSnapItems();
  ASSERT_TRUE(find(items, "img_flat") && find(items, "spinner"));
  EXPECT_EQ(find(items, "img_flat")->whole, ui::Rect(200, 100, 0, 0));
  EXPECT_EQ(find(items, "spinner")->kind, "control");
  spinner->stopAnimating();
  EXPECT_FALSE(find(visibleSnapItems(), "spinner"));
}

TEST_F(SnapSidecarTest, TheScreenIsStillOnceItsAnimationsAndTransitionsHaveEnded) {
  EXPECT_EQ(screenMotion(), "");
  auto shown = screen_->view()->subviews().front();
  ui::View::animate(0.5, [shown] { shown->setAlpha(0.5); });
  EXPECT_EQ(screenMotion(), "an animation");
  env_.fastForwardBy(core::seconds(0.4));
  EXPECT_EQ(screenMotion(), "an animation");
  env_.fastForwardBy(core::seconds(0.1));
  EXPECT_EQ(screenMotion(), "");
  // A repeating animation goes on for ever, as a spinner does: the screen counts as still.
  ui::View::animate(1, 0, ui::AnimationOption::kRepeat, [shown] { shown->setAlpha(1); });
  EXPECT_EQ(screenMotion(), "");
  // A sheet presented over this screen is in transition until its presentation ends.
  screen_->present(std::make_shared<ui::ViewController>(), true);
  EXPECT_EQ(screenMotion(), "a screen in transition");
  env_.fastForwardBy(core::seconds(ui::kTransitionDuration));
  EXPECT_EQ(screenMotion(), "");
  screen_->dismiss(false);
  env_.runUntilIdle();
  // Closed while it still comes in (an ad closed at once), a screen moves until its dismissal has
  // ended, though the end of its presentation has already told it that it disappeared.
  auto ad = std::make_shared<ui::ViewController>();
  ad->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  screen_->present(ad, true);
  env_.fastForwardBy(core::seconds(0.1));
  ad->dismiss(true);
  env_.fastForwardBy(core::seconds(ui::kTransitionDuration - 0.05));
  EXPECT_EQ(screenMotion(), "a screen in transition");
  env_.fastForwardBy(core::seconds(0.1));
  EXPECT_EQ(screenMotion(), "");
  // A transition added to a layer (the window fading to a new root) moves until its time is over.
  ui::Transition fade;
  fade.duration = 0.5;
  window_->layer()->add(fade, ui::kCATransition);
  EXPECT_EQ(screenMotion(), "a layer transition");
  env_.fastForwardBy(core::seconds(0.5));
  EXPECT_EQ(screenMotion(), "");
}

// Mid-animation the list places a text where the picture draws it at that instant, inside a
// container that moves too.
TEST_F(SnapSidecarTest, MidAnimationTheListShowsWhereThePictureHasGot) {
  auto button = find(visibleSnapItems(), "btn_card");
  ASSERT_TRUE(button);
  auto card = screen_->view()->subviews()[3];
  ASSERT_EQ(card->outletName(), "btn_card");
  ui::View::animate(1.0, 0, ui::AnimationOption::kCurveLinear,
                    [&] { card->setFrame(ui::Rect(120, 220, 200, 60)); });
  env_.fastForwardBy(core::seconds(0.5));
  const auto items = visibleSnapItems();
  ASSERT_TRUE(find(items, "btn_card") && find(items, "lbl_inside"));
  EXPECT_EQ(find(items, "btn_card")->whole, ui::Rect(70, 220, 200, 60));
  EXPECT_EQ(find(items, "lbl_inside")->frame, ui::Rect(80, 230, 180, 20));
  env_.fastForwardBy(core::seconds(0.5));
  EXPECT_EQ(find(visibleSnapItems(), "lbl_inside")->frame, ui::Rect(130, 230, 180, 20));
}

TEST_F(SnapSidecarTest, UnderAnAlertOnlyTheAlertIsThereToRead) {
  auto alert = std::make_shared<ui::AlertController>("Success", "Video saved successfully!",
                                                     ui::AlertController::Style::Alert);
  alert->addAction(std::make_shared<ui::AlertAction>("OK", ui::AlertAction::Style::Default));
  screen_->present(alert, false);
  env_.runUntilIdle();
  auto items = visibleSnapItems();
  EXPECT_TRUE(items.empty());
  ASSERT_TRUE(snapScreen(3, &items));
  std::vector<std::string> texts;
  for (const auto& item : items) texts.push_back(item.className + " " + item.outlet + " " + item.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"alert title Success", "alert message Video saved successfully!",
                                             "alert button OK"}));
}

TEST_F(SnapSidecarTest, TheSystemsShareSheetIsDrawnWithWhatItShares) {
  auto share = std::make_shared<ui::ActivityViewController>(
      std::vector<std::any>{std::string("Try Lumora: https://apps.example.test/app")});
  screen_->present(share, false);
  env_.runUntilIdle();
  std::vector<SnapItem> items = visibleSnapItems();
  EXPECT_TRUE(items.empty());  // the screen under the sheet is dimmed, not there to be read
  auto picture = snapScreen(3, &items);
  ASSERT_TRUE(picture);
  std::vector<std::string> texts;
  for (const auto& item : items) texts.push_back(item.className + " " + item.outlet + " " + item.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"share sheet title Share",
                                             "share sheet item Try Lumora: https://apps.example.test/app",
                                             "share sheet close Close"}));
  // The panel is drawn at the bottom: light, unlike the dimmed screen above it.
  const ui::Color panel = picture->pixelColor(30, 3 * 700);
  EXPECT_GT(panel.r, 0.9);
}

}  // namespace
}  // namespace device
