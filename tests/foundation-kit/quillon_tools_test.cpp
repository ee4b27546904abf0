/*
 * Tests the QuillonTools static helpers. The update prompt and the store, review and address
 * openers are checked against the application's record of opened URLs and review requests. A share
 * sheet requested from another thread appears only after the main queue runs. Resetting the root
 * swaps in the Main storyboard's initial scene with a cross-dissolve. The rest covers fresh
 * temporary JPEG names, date formatting and attributed button titles.
 */
#include "foundation-kit/quillon_tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/foundation/data.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/store_review_controller.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/window.h"

namespace lumora {
namespace {

class QuillonToolsTest : public ::testing::Test {
 protected:
  // Keeps only the addresses from the application's record and drops their options, so tests
  // compare plain strings.
  std::vector<std::string> opened() const {
    std::vector<std::string> out;
    for (const auto& o : ui::Application::shared().openedURLs()) out.push_back(o.url);
    return out;
  }
  testing::TaskEnvironment env;
  std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
};

TEST_F(QuillonToolsTest, UpdatePromptLaterAndUpdate) {
  QuillonTools::showUpdateAlert(screen, "123");
  auto alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Update Available");
  EXPECT_EQ(alert->message(),
            "A new version of the app is available. Please update to enjoy the latest features and improvements.");
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[0]->style(), ui::AlertAction::Style::Default);
  EXPECT_EQ(alert->actions()[1]->style(), ui::AlertAction::Style::Cancel);

  // "Later" is the cancel action: after a second of fake time nothing has been opened and the
  // alert is gone.
  ASSERT_TRUE(alert->tapAction("Later"));
  // Moves the environment's clock forward so the work queued after the tap runs.
  env.fastForwardBy(1.0);
  EXPECT_TRUE(opened().empty());
  EXPECT_FALSE(screen->presentedViewController());

  // Nothing is remembered: the prompt shows again.
  QuillonTools::showUpdateAlert(screen, "123");
  alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
  ASSERT_TRUE(alert);
  ASSERT_TRUE(alert->tapAction("Update"));
  env.fastForwardBy(1.0);
  // "Update" opens the store address built from the id passed to showUpdateAlert.
  EXPECT_EQ(opened(), std::vector<std::string>{"itms-apps://apps.apple.com/app/123"});
}

TEST_F(QuillonToolsTest, OpeningAddresses) {
  QuillonTools::openURL("");
  QuillonTools::openURL("not an address");
  // The space in the id makes the deep link invalid, so, like the empty and non-address strings
  // above, it opens nothing.
  QuillonTools::openAppStore("12 3");  // no valid deep link: nothing
  EXPECT_TRUE(opened().empty());
  QuillonTools::openURL("https://example.com/privacy");
  EXPECT_EQ(opened(), std::vector<std::string>{"https://example.com/privacy"});
  // An address is opened with no options attached.
  EXPECT_TRUE(ui::Application::shared().openedURLs()[0].options.empty());
}

TEST_F(QuillonToolsTest, RateAppIgnoresTheIdentifier) {
  QuillonTools::rateApp("123");
  QuillonTools::rateApp("");
  QuillonTools::rateApp("anything");
  // Every call asks for a review, whatever the id, even an empty one.
  EXPECT_EQ(ui::StoreReviewController::requestCount(), 3u);
}

TEST_F(QuillonToolsTest, ShareSheetHopsToTheMainQueue) {
  std::thread caller([&] { QuillonTools::shareApp(screen, "6450000000"); });
  caller.join();
  // The call came from another thread, so nothing has been presented until the main queue is
  // drained.
  EXPECT_FALSE(screen->presentedViewController());
  env.runUntilIdle();
  auto sheet = std::dynamic_pointer_cast<ui::ActivityViewController>(screen->presentedViewController());
  ASSERT_TRUE(sheet);
  // The sheet holds a single item, the share link with the id appended, and no custom activities.
  EXPECT_EQ(sheet->itemTexts(),
            std::vector<std::string>{"https://apps.apple.com/gb/app/lumora-video-downloader/id6450000000"});
  EXPECT_EQ(sheet->applicationActivityCount(), 0u);

  auto other = std::make_shared<ui::ViewController>();
  // An id containing a space presents no sheet at all.
  QuillonTools::presentShareSheet(other, "bad id");
  EXPECT_FALSE(other->presentedViewController());
}

TEST_F(QuillonToolsTest, ResetRootViewController) {
  // With no window, reset does nothing and does not build the scene, as marker still being 0 shows
  // below.
  QuillonTools::resetRootViewController();  // no window: nothing happens
  auto marker = std::make_shared<int>(0);
  // The lambda shares marker, so each time the scene is built the count goes up by one.
  ui::Storyboard::registerScene("Main", "KitTestInitial", [marker](ui::Storyboard&) {
    ++*marker;
    return std::make_shared<ui::ViewController>();
  });
  ui::Storyboard::setInitialScene("Main", "KitTestInitial");
  EXPECT_EQ(*marker, 0);

  auto window = ui::Window::make();
  auto old = std::make_shared<ui::ViewController>();
  window->setRootViewController(old);
  // Reset builds the initial scene once, replaces the old root, makes the window key and records a
  // 0.5 s cross-dissolve transition.
  QuillonTools::resetRootViewController();
  EXPECT_EQ(*marker, 1);
  EXPECT_NE(window->rootViewController(), old);
  EXPECT_TRUE(window->isKeyWindow());
  auto record = ui::animation::last();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->kind, ui::AnimationRecord::Kind::Transition);
  EXPECT_DOUBLE_EQ(record->duration, 0.5);
  EXPECT_EQ(record->options, ui::AnimationOption::kTransitionCrossDissolve);
  // Unregistering keeps this scene away from later tests that use the Main storyboard.
  ui::Storyboard::unregisterStoryboard("Main");
}

TEST_F(QuillonToolsTest, TemporaryJpegsGetFreshNames) {
  auto image = ui::Image::filled(ui::Color::red(), {4, 4});
  // Each save gets a new name, so two saves of the same image give different paths; an empty image
  // gives no file.
  auto a = QuillonTools::saveImageToTemporaryDirectory(*image);
  auto b = QuillonTools::saveImageToTemporaryDirectory(*image);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(a->pathExtension(), "jpg");
  EXPECT_TRUE(ui::Image::fromData(*foundation::dataContentsOf(*a)));
  EXPECT_FALSE(QuillonTools::saveImageToTemporaryDirectory(*ui::Image::empty()));
}

TEST_F(QuillonToolsTest, FormattedDateAndButtonTitle) {
  const char* tz = std::getenv("TZ");
  const std::string keep = tz ? tz : "";
  // In UTC the epoch formats as midnight on the first of January 1970; the old TZ value is
  // restored straight after.
  setenv("TZ", "UTC", 1);
  EXPECT_EQ(QuillonTools::formattedDate(std::chrono::system_clock::from_time_t(0), "yyyy-MM-dd HH:mm"),
            "1970-01-01 00:00");
  if (tz) {
    setenv("TZ", keep.c_str(), 1);
  } else {
    unsetenv("TZ");
  }

  ui::Button button;
  QuillonTools::setAttributedTitle(button, "Save", ui::Font::systemFont(15), ui::Color::white(),
                                   ui::TextAlignment::Center);
  // The title is set for the normal state and carries the font, the colour, and the alignment on
  // its paragraph style.
  auto title = button.attributedTitle(ui::ControlStates::kNormal);
  ASSERT_TRUE(title);
  EXPECT_EQ(title->string(), "Save");
  auto attrs = title->attributes(0);
  EXPECT_EQ(attrs.font, ui::Font::systemFont(15));
  EXPECT_EQ(attrs.foregroundColor, ui::Color::white());
  EXPECT_EQ(attrs.paragraphStyle->alignment, ui::TextAlignment::Center);
}

}  // namespace
}  // namespace lumora
