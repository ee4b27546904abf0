// The console as a finger and an eye on a real view tree: two stacked opaque pages (the second
// covering the first once shown), an ad card below the bottom of the screen, check boxes, a switch,
// two buttons of the same title, and what the system puts over the app (a permission prompt, a
// share sheet, a full-screen page, a sheet).
#include <gtest/gtest.h>

#include <any>
#include <optional>

#include "platform/ads/full_screen_ad.h"
#include "platform/ads/request.h"
#include "platform/ads/scripted_backend.h"
#include "platform/device/prompt_board.h"
#include "platform/device/screen_printer.h"
#include "platform/device/ui_screen_driver.h"
#include "run_command.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/audio_services.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/haptics.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/store_review_controller.h"
#include "platform/ui/switch.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace device {
namespace {

std::shared_ptr<ui::Button> makeButton(const ui::Rect& frame, const std::string& outlet, const std::string& title,
                                       std::vector<std::string>& taps) {
  auto button = std::make_shared<ui::Button>(frame);
  button->setOutletName(outlet);
  if (!title.empty()) button->setTitle(title, ui::ControlStates::kNormal);
  auto* record = &taps;
  button->addAction([record, outlet, title](ui::Control&) { record->push_back(outlet + ":" + title); },
                    ui::ControlEvent::kTouchUpInside);
  return button;
}

class FingerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_ = std::make_shared<ui::ViewController>();
    screen_->setViewBuilder([this](ui::ViewController&) {
      auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 844));
      root->setBackgroundColor(ui::Color::white(1));
      for (int i = 0; i < 2; ++i) {
        auto page = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 844));
        page->setOutletName(i == 0 ? "view_first" : "view_second");
        page->setBackgroundColor(ui::Color::white(1));
        auto label = std::make_shared<ui::Label>(ui::Rect(24, 260, 342, 28));
        label->setText(i == 0 ? "Download any video" : "Edit like a pro");
        page->addSubview(label);
        page->addSubview(makeButton({24, 744, 342, 52}, "btn_next", i == 0 ? "Next" : "Get Started", taps_));
        root->addSubview(page);
        pages_.push_back(page);
      }
      pages_[1]->setHidden(true);
      // A card laid out past the bottom of an 844-point screen.
      auto card = std::make_shared<ui::View>(ui::Rect(16, 860, 358, 120));
      card->addSubview(makeButton({10, 30, 200, 40}, "btn_learn", "Learn More", taps_));
      pages_[0]->addSubview(card);
      // Check boxes drawn as symbols, a switch, and two buttons that share a title.
      box_ = makeButton({24, 320, 28, 28}, "btn_privacy", "", taps_);
      box_->setImage(ui::Image::systemName("square"), ui::ControlStates::kNormal);
      pages_[0]->addSubview(box_);
      auto ticked = makeButton({24, 360, 28, 28}, "btn_terms", "", taps_);
      ticked->setImage(ui::Image::systemName("checkmark.square.fill"), ui::ControlStates::kNormal);
      pages_[0]->addSubview(ticked);
      field_ = std::make_shared<ui::TextField>(ui::Rect(24, 520, 342, 40));
      field_->setOutletName("tf_link");
      pages_[0]->addSubview(field_);
      auto toggle = std::make_shared<ui::Switch>(ui::Rect(300, 400, 51, 31));
      toggle->setOutletName("switch_sound");
      toggle->setOn(true);
      pages_[0]->addSubview(toggle);
      // A button that is only a symbol (a player's play button).
      play_ = makeButton({24, 600, 44, 44}, "btn_play", "", taps_);
      play_->setImage(ui::Image::systemName("play.fill"), ui::ControlStates::kNormal);
      pages_[0]->addSubview(play_);
      pages_[0]->addSubview(makeButton({24, 450, 150, 40}, "btn_share_video", "Share", taps_));
      pages_[0]->addSubview(makeButton({200, 450, 150, 40}, "btn_share_app", "Share", taps_));
      return root;
    });
    window_ = ui::Window::make();
    window_->setRootViewController(screen_);
    window_->makeKeyAndVisible();
    screen_->loadViewIfNeeded();
    env_.runUntilIdle();
  }

  void TearDown() override { PromptBoard::shared().clear(); }

  std::string run(const std::string& line) { return runCommand(driver_, env_, line); }

  ::testing::TaskEnvironment env_;
  std::shared_ptr<ui::ViewController> screen_;
  std::shared_ptr<ui::Window> window_;
  std::vector<std::shared_ptr<ui::View>> pages_;
  std::shared_ptr<ui::Button> box_;
  std::shared_ptr<ui::Button> play_;
  std::shared_ptr<ui::TextField> field_;
  std::vector<std::string> taps_;
  UiScreenDriver driver_;
};

TEST_F(FingerTest, TapsGoThroughTheHitTestLikeAFinger) {
  EXPECT_EQ(run("tap btn_learn"), "'btn_learn' is off the screen (at 26,890; the screen is 390 × 844)");
  EXPECT_EQ(run("tap Share"),
            "'Share' matches 2 views: 0: UIButton btn_share_video \"Share\" at 24,450; "
            "1: UIButton btn_share_app \"Share\" at 200,450; pick one with 'tap Share N' (N from 0 to 1)");
  EXPECT_EQ(run("tap btn_share_app"), "");  // the outlet tells them apart
  EXPECT_EQ(run("tap Next"), "");
  EXPECT_EQ(taps_, (std::vector<std::string>{"btn_share_app:Share", "btn_next:Next"}));

  // The second page now covers the first: its button is the only one a finger finds.
  pages_[1]->setHidden(false);
  taps_.clear();
  EXPECT_EQ(run("tap Next"), "'Next' is covered by view_second");
  EXPECT_EQ(run("tap btn_privacy"), "'btn_privacy' is covered by view_second");
  EXPECT_EQ(run("type tf_link https://example.com/v/1"), "'tf_link' is covered by view_second");
  EXPECT_EQ(field_->text(), "");
  EXPECT_EQ(run("tap btn_next"), "");
  EXPECT_EQ(taps_, std::vector<std::string>{"btn_next:Get Started"});

  // A view that is not an opaque sibling still takes the finger: here a see-through strip.
  pages_[1]->setHidden(true);
  auto strip = std::make_shared<ui::View>(ui::Rect(0, 440, 390, 60));
  strip->setOutletName("view_strip");
  pages_[0]->addSubview(strip);
  EXPECT_EQ(run("tap btn_share_video"), "'btn_share_video' is covered by view_strip");
  strip->setUserInteractionEnabled(false);
  EXPECT_EQ(run("tap btn_share_video"), "");
}

TEST_F(FingerTest, APermissionPromptBlocksWhatIsUnderIt) {
  bool answered = false;
  PromptBoard::shared().ask("notifications — “Lumora” Would Like to Send You Notifications",
                            [&](bool) { answered = true; });
  const std::string blocked = "the notifications prompt is showing: answer it with 'allow' or 'deny'";
  EXPECT_EQ(run("tap Next"), blocked);
  EXPECT_EQ(run("close"), blocked);
  EXPECT_TRUE(taps_.empty());
  EXPECT_EQ(run("allow"), "");
  EXPECT_TRUE(answered);
  EXPECT_EQ(run("tap Next"), "");
  EXPECT_EQ(taps_, std::vector<std::string>{"btn_next:Next"});
}

TEST_F(FingerTest, PrintsOnlyWhatTheEyeSeesWithStates) {
  std::string text = driver_.screen();
  EXPECT_NE(text.find("│ button btn_privacy [ ]\n│ button btn_terms [x]\n│ field tf_link: \"\"\n│ switch switch_sound: [x] on\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Learn More"), std::string::npos) << text;  // below the screen
  EXPECT_NE(text.find("btn_next \"Next\""), std::string::npos) << text;

  box_->setSelected(true);
  box_->setImage(ui::Image::systemName("checkmark.square.fill"), ui::ControlStates::kNormal);
  EXPECT_NE(driver_.screen().find("│ button btn_privacy [x]\n"), std::string::npos);
  // A symbol-only button says which symbol it shows: all the eye has of its state.
  EXPECT_NE(text.find("│ button btn_play (play.fill)\n"), std::string::npos) << text;
  play_->setImage(ui::Image::systemName("pause.fill"), ui::ControlStates::kNormal);
  EXPECT_NE(driver_.screen().find("│ button btn_play (pause.fill)\n"), std::string::npos);

  // Once the second page covers the first, only the second is printed: one btn_next.
  pages_[1]->setHidden(false);
  text = driver_.screen();
  EXPECT_EQ(text.find("Download any video"), std::string::npos) << text;
  EXPECT_EQ(text.find("btn_privacy"), std::string::npos) << text;
  EXPECT_NE(text.find("│ label: \"Edit like a pro\"\n│ button btn_next \"Get Started\"\n└─"), std::string::npos) << text;
  // The tree still shows everything, for finding out why.
  std::string tree = driver_.tree();
  EXPECT_NE(tree.find("UIButton btn_learn (10,30 200×40) \"Learn More\" [off screen]"), std::string::npos) << tree;
  EXPECT_NE(tree.find("UIButton btn_privacy (24,320 28×28) [covered by view_second]"), std::string::npos) << tree;
}

TEST_F(FingerTest, CloseTakesSheetsTheShareSheetAndAdsOnly) {
  auto page = std::make_shared<ui::ViewController>();
  page->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  screen_->present(page, false);
  env_.runUntilIdle();
  EXPECT_EQ(run("close"), "'UIViewController' is not a sheet or an ad: close takes only those");
  EXPECT_EQ(screen_->presentedViewController(), page);
  page->dismiss(false);
  env_.runUntilIdle();

  std::optional<bool> completed;
  auto share = std::make_shared<ui::ActivityViewController>(
      std::vector<std::any>{std::string("Try Lumora"), std::string("https://apps.example.com/lumora")});
  share->setCompletionWithItemsHandler([&](const std::optional<std::string>&, bool done) { completed = done; });
  screen_->present(share, false);
  env_.fastForwardBy(1.0);
  EXPECT_NE(driver_.screen().find("├─ share sheet: \"Try Lumora\" · \"https://apps.example.com/lumora\"  [close]\n"),
            std::string::npos)
      << driver_.screen();
  EXPECT_EQ(run("close"), "");
  env_.fastForwardBy(1.0);
  EXPECT_EQ(completed, false);
  EXPECT_EQ(driver_.screen().find("share sheet"), std::string::npos);
  EXPECT_EQ(run("close"), "nothing to close: no sheet or ad is showing");

  // A full-screen ad closes, and it hears so as from its own close button.
  ads::ScriptedAds scripted;
  std::shared_ptr<ads::InterstitialAd> ad;
  ads::InterstitialAd::load("unit", ads::Request(), [&](std::shared_ptr<ads::InterstitialAd> loaded, core::OptionalError) {
    ad = std::move(loaded);
  });
  env_.runUntilIdle();
  ASSERT_TRUE(ad);
  ad->present(screen_);
  env_.fastForwardBy(1.0);
  EXPECT_EQ(driver_.screen().rfind("┌─ FullScreenAdVC", 0), 0u) << driver_.screen();
  EXPECT_EQ(run("close"), "");
  env_.fastForwardBy(1.0);
  EXPECT_FALSE(ad->isShowing());
  EXPECT_EQ(driver_.screen().find("FullScreenAdVC"), std::string::npos);
}

TEST_F(FingerTest, SystemReactionsAreReportedOnceEach) {
  driver_.takeSystemReactions();
  ui::StoreReviewController::requestReview();
  ui::audioServicesPlaySystemSound(ui::kSystemSoundIDVibrate);
  ui::ImpactFeedbackGenerator(ui::ImpactFeedbackGenerator::Style::Heavy).impactOccurred();
  EXPECT_EQ(driver_.takeSystemReactions(),
            (std::vector<std::string>{"system: review request (the store's rating prompt)",
                                      "system: haptic feedback (impact, heavy)", "system: vibration"}));
  EXPECT_TRUE(driver_.takeSystemReactions().empty());
}

}  // namespace
}  // namespace device

namespace device {
namespace {

// A view that takes its own touches, as a custom-drawn slider does.
class TouchTrack : public ui::View {
 public:
  using ui::View::View;
  void touchesBegan(const std::vector<ui::Touch>& t) override { xs.push_back(t.front().location(this).x); }
  void touchesMoved(const std::vector<ui::Touch>& t) override { xs.push_back(t.front().location(this).x); }
  void touchesEnded(const std::vector<ui::Touch>& t) override { xs.push_back(t.front().location(this).x); }
  std::vector<double> xs;
};

// A self-drawn slider that reads its value and holds its thumb a fifth of the way along.
class ReadableTrack : public TouchTrack {
 public:
  using TouchTrack::TouchTrack;
  std::optional<std::string> accessibilityValue() const override { return "0.6x"; }
  bool isAccessibilityAdjustable() const override { return true; }
  ui::Point accessibilityActivationPoint() const override { return {bounds().width() / 5, bounds().midY()}; }
};

TEST_F(FingerTest, RowsOfOneNameAreTappedByPositionOrByTheTextTheyShow) {
  // Three quality rows as the download sheet has them: a caption under a clear button of one name.
  std::vector<int> picked;
  const char* captions[] = {"HD 720p", "SD 480p", "Low 360p"};
  for (int row = 0; row < 3; ++row) {
    auto box = std::make_shared<ui::View>(ui::Rect(20, 560.0 + row * 56, 350, 48));
    auto caption = std::make_shared<ui::Label>(ui::Rect(16, 12, 200, 24));
    caption->setText(captions[row]);
    auto pick = std::make_shared<ui::Button>(ui::Rect(0, 0, 350, 48));
    pick->setOutletName("btn_selectHD");
    pick->addAction([&picked, row](ui::Control&) { picked.push_back(row); }, ui::ControlEvent::kTouchUpInside);
    box->addSubview(caption);
    box->addSubview(pick);
    pages_[0]->addSubview(box);
  }
  EXPECT_EQ(run("tap btn_selectHD"),
            "'btn_selectHD' matches 3 views: 0: UIButton btn_selectHD by \"HD 720p\" at 20,560; "
            "1: UIButton btn_selectHD by \"SD 480p\" at 20,616; 2: UIButton btn_selectHD by \"Low 360p\" at 20,672; "
            "pick one with 'tap btn_selectHD N' (N from 0 to 2)");
  EXPECT_EQ(run("tap btn_selectHD 2"), "");
  EXPECT_EQ(run("tap \"SD 480p\""), "");
  EXPECT_EQ(run("tap btn_selectHD 3"), "'btn_selectHD' matches 3 views on screen: pick 0 to 2");
  EXPECT_EQ(picked, (std::vector<int>{2, 1}));
  // A text with nothing under it that takes a tap is refused, not tapped.
  EXPECT_EQ(run("tap \"Download any video\""),
            "'Download any video' is a text with nothing under it that takes a tap");
}

TEST_F(FingerTest, ASelfDrawnSliderIsPrintedWithItsValueAndSlidFromItsThumb) {
  auto custom = std::make_shared<ReadableTrack>(ui::Rect(20, 660, 300, 40));
  custom->setOutletName("speedSlider");
  pages_[0]->addSubview(custom);
  EXPECT_NE(driver_.screen().find("│ slider speedSlider: \"0.6x\" (custom: slide it by 0 to 1 of its width)\n"),
            std::string::npos)
      << driver_.screen();
  EXPECT_EQ(run("slide speedSlider 0.5"), "");
  ASSERT_GE(custom->xs.size(), 2u);
  EXPECT_DOUBLE_EQ(custom->xs.front(), 60);  // on the thumb, not the middle
  EXPECT_DOUBLE_EQ(custom->xs.back(), 150);
}

TEST_F(FingerTest, SlideDragsOverACustomSliderOrASlideToActTrack) {
  // A track whose thumb carries a pan recogniser: the finger goes from the thumb to the fraction.
  auto track = std::make_shared<ui::View>(ui::Rect(20, 600, 300, 50));
  track->setOutletName("view_track");
  auto thumb = std::make_shared<ui::View>(ui::Rect(0, 0, 50, 50));
  double moved = -1;
  auto pan = std::make_shared<ui::PanGestureRecognizer>([&](ui::GestureRecognizer& r) {
    if (r.state() == ui::GestureRecognizer::State::Ended)
      moved = static_cast<ui::PanGestureRecognizer&>(r).translation(track.get()).x;
  });
  thumb->addGestureRecognizer(pan);
  track->addSubview(thumb);
  pages_[0]->addSubview(track);
  // A view that handles touches itself.
  auto custom = std::make_shared<TouchTrack>(ui::Rect(20, 660, 300, 40));
  custom->setOutletName("speedSlider");
  pages_[0]->addSubview(custom);

  EXPECT_EQ(run("slide view_track 1"), "");
  EXPECT_DOUBLE_EQ(moved, 275);  // from the thumb's centre (25) to the track's end (300)
  EXPECT_EQ(run("slide speedSlider 0.5"), "");
  ASSERT_GE(custom->xs.size(), 2u);
  EXPECT_DOUBLE_EQ(custom->xs.front(), 150);  // no pan handler inside: the finger starts at the middle
  EXPECT_DOUBLE_EQ(custom->xs.back(), 150);
  EXPECT_NE(run("slide view_track 2"), "");

  // Covered, they are refused as a tap is, with the cover's name, and nothing moves.
  pages_[1]->setHidden(false);
  moved = -1;
  custom->xs.clear();
  EXPECT_EQ(run("slide view_track 1"), "'view_track' is covered by view_second");
  EXPECT_EQ(run("slide speedSlider 0.5"), "'speedSlider' is covered by view_second");
  EXPECT_EQ(moved, -1);
  EXPECT_TRUE(custom->xs.empty());

  // Under an alert they are named as covered by it; a name the screen lacks is no slider under it.
  pages_[1]->setHidden(true);
  auto alert = std::make_shared<ui::AlertController>("Repost Content", "Are you sure?",
                                                     ui::AlertController::Style::Alert);
  alert->addAction(std::make_shared<ui::AlertAction>("No", ui::AlertAction::Style::Cancel));
  screen_->present(alert, false);
  env_.fastForwardBy(1.0);
  EXPECT_EQ(run("slide view_track 1"), "'view_track' is covered by the alert \"Repost Content\"");
  EXPECT_EQ(run("slide speedSlider 0.5"), "'speedSlider' is covered by the alert \"Repost Content\"");
  EXPECT_EQ(run("slide volume 0.5"), "an alert is showing: tap one of its buttons");
  EXPECT_EQ(moved, -1);
  EXPECT_TRUE(custom->xs.empty());
}

}  // namespace
}  // namespace device
