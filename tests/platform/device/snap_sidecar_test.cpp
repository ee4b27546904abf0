// What a snap says it shows: the texts, pictures and controls an eye finds on the screen, with
// their frames, and nothing it cannot see.
#include "platform/device/snap_sidecar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <nlohmann/json.hpp>

#include "platform/device/screen_snapshot.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/alert_controller.h"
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
