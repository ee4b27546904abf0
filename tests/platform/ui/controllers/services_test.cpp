// The recorded platform services: in-app browser, share sheet, review, vibration, haptics, pasteboard.
#include <gtest/gtest.h>

#include "platform/testing/task_environment.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/audio_services.h"
#include "platform/ui/haptics.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/safari_view_controller.h"
#include "platform/ui/store_review_controller.h"
#include "platform/ui/window.h"

namespace {

// Each test gets its own TaskEnvironment member, built fresh for that test.
class PlatformServicesTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
};

TEST_F(PlatformServicesTest, TheInAppBrowserOnlyTakesWebPages) {
  struct Case {
    const char* url;
    bool shown;
  };
  // Only the http and https cases expect a page, whatever their letter case; "https:/nohost"
  // parses but is refused.
  for (auto c : {Case{"https://example.com/terms", true}, Case{"http://example.com", true},
                 Case{"HTTPS://EXAMPLE.COM/", true}, Case{"ftp://example.com", false},
                 Case{"mailto:a@example.com", false}, Case{"javascript:alert(1)", false}, Case{"https:/nohost", false},
                 Case{"file:///etc/passwd", false}}) {
    auto url = foundation::URL::fromString(c.url);
    // Every case must parse, so a refusal below comes from make() rather than from the parser.
    ASSERT_TRUE(url) << c.url;
    auto page = ui::SafariViewController::make(*url);
    // make() signals a refusal by returning null.
    EXPECT_EQ(page != nullptr, c.shown) << c.url;
    if (page) {
      EXPECT_EQ(page->url().absoluteString(), c.url);
    }
  }
}

TEST_F(PlatformServicesTest, TheShareSheetRecordsItsItemsAndClosesBeforeReporting) {
  auto window = ui::Window::make();
  auto root = std::make_shared<ui::ViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  auto link = foundation::URL::fromString("https://apps.example.com/gb/app/lumora/id123");
  auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<std::any>{*link, std::string("Try it")});
  // The URL item is reported by its absolute string, the string item as it is, in the order given.
  EXPECT_EQ(sheet->itemTexts(), (std::vector<std::string>{link->absoluteString(), "Try it"}));
  root->present(sheet, true);

  // Starts true, so the check below also fails if the handler never runs.
  bool stillPresentedWhenReported = true;
  sheet->setCompletionWithItemsHandler([&](const std::optional<std::string>&, bool completed) {
    EXPECT_TRUE(completed);
    stillPresentedWhenReported = sheet->isPresented();
  });
  // Ends the sheet as if the "copy" activity completed, which should dismiss it and then call the
  // handler.
  sheet->finish("copy", true);
  EXPECT_FALSE(stillPresentedWhenReported);
  // The dismissal also clears the root's presented controller.
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(PlatformServicesTest, RecordedFeedbackStartsEmptyInEachTest) {
  // All four recorders must be empty at the start, whatever earlier tests did.
  EXPECT_EQ(ui::StoreReviewController::requestCount(), 0u);
  EXPECT_TRUE(ui::playedSystemSounds().empty());
  EXPECT_TRUE(ui::haptics::events().empty());
  EXPECT_FALSE(ui::Pasteboard::general().hasStrings());

  ui::StoreReviewController::requestReview();
  ui::StoreReviewController::requestReview();
  ui::audioServicesPlaySystemSound(ui::kSystemSoundIDVibrate);
  ui::ImpactFeedbackGenerator(ui::ImpactFeedbackGenerator::Style::Soft).impactOccurred();
  // Asks for intensity 2.0. This is the second haptic event recorded, which is why it is checked
  // as events()[1].
  ui::ImpactFeedbackGenerator(ui::ImpactFeedbackGenerator::Style::Light).impactOccurred(2.0);
  ui::NotificationFeedbackGenerator().notificationOccurred(ui::NotificationFeedbackGenerator::Type::Success);
  ui::Pasteboard::general().setString("https://example.com/video");

  EXPECT_EQ(ui::StoreReviewController::requestCount(), 2u);
  // The vibration counts once, looked up by its numeric sound id.
  EXPECT_EQ(ui::playedSystemSoundCount(4095), 1u);
  EXPECT_EQ(ui::haptics::count(ui::HapticEvent::Kind::Impact, "soft"), 1u);
  EXPECT_EQ(ui::haptics::events()[1].intensity, 1.0) << "intensity is clamped to 0…1";
  EXPECT_EQ(ui::haptics::count(ui::HapticEvent::Kind::Notification, "success"), 1u);
  EXPECT_EQ(ui::Pasteboard::general().string(), "https://example.com/video");
  // Passing nullopt empties the pasteboard and counts as a change.
  ui::Pasteboard::general().setString(std::nullopt);
  EXPECT_FALSE(ui::Pasteboard::general().hasStrings());
  // That gives two changes: the set and the clear.
  EXPECT_EQ(ui::Pasteboard::general().changeCount(), 2u);
}

// Runs after the test above fills everything: each test starts like a new run.
TEST_F(PlatformServicesTest, RecordedFeedbackIsResetBetweenTests) {
  // gtest's default declaration order runs this test after the one above.
  EXPECT_EQ(ui::StoreReviewController::requestCount(), 0u);
  EXPECT_TRUE(ui::haptics::events().empty());
  // The previous test ended at 2, so 0 here shows the counter itself was reset, not just the
  // contents.
  EXPECT_EQ(ui::Pasteboard::general().changeCount(), 0u);
}

}  // namespace
