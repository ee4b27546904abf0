#include "foundation-kit/label_extensions.h"

#include <gtest/gtest.h>

#include "platform/testing/task_environment.h"
#include "platform/ui/safari_view_controller.h"
#include "platform/ui/view_controller.h"

namespace lumora {
namespace {

// A screen whose view holds one 20-point label, 300 points wide: 10 points a character, 24-point
// lines, no padding, so a character's place is easy to aim at.
class LabelLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen->view()->setFrame(ui::Rect(0, 0, 390, 844));
    label->setFont(ui::Font::systemFont(20));
    label->setNumberOfLines(0);
    screen->view()->addSubview(label);
  }
  // Taps the label at the centre of character `index` of line `line`.
  void tapCharacter(size_t index, int line = 0) {
    ASSERT_FALSE(label->gestureRecognizers().empty());
    label->gestureRecognizers().back()->fire(ui::Point{index * 10.0 + 5, line * 24.0 + 12});
  }
  std::shared_ptr<ui::SafariViewController> shownPage() {
    return std::dynamic_pointer_cast<ui::SafariViewController>(screen->presentedViewController());
  }

  testing::TaskEnvironment env;
  std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
  std::shared_ptr<ui::Label> label = std::make_shared<ui::Label>(ui::Rect(0, 100, 300, 200));
};

TEST_F(LabelLinksTest, DetectsLinksAndOpensTheTappedOneInTheAppPage) {
  label->setText("😀 go to https://example.com/a now");
  enableLinkDetection(label);
  EXPECT_TRUE(label->isUserInteractionEnabled());
  ASSERT_TRUE(label->attributedText());
  // UTF-16: the emoji is two units, so the link starts at 9.
  ui::TextRange range;
  auto link = label->attributedText()->attributes(9, &range).linkURL();
  ASSERT_TRUE(link);
  EXPECT_EQ(link->absoluteString(), "https://example.com/a");
  EXPECT_EQ(range, (ui::TextRange{9, 21}));

  tapCharacter(3);  // "g" of "go": no link
  EXPECT_FALSE(screen->presentedViewController());
  tapCharacter(12);  // inside the link (the emoji's advance counts once: unit 13)
  auto page = shownPage();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->url().absoluteString(), "https://example.com/a");
}

TEST_F(LabelLinksTest, OnlyWebLinksOpen) {
  label->setText("write me@example.com");
  enableLinkDetection(label);
  ASSERT_TRUE(label->attributedText()->attributes(9).linkURL());
  tapCharacter(10);
  EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(LabelLinksTest, NothingHappensWithoutTextScreenOrLink) {
  auto bare = std::make_shared<ui::Label>();
  enableLinkDetection(bare);
  EXPECT_TRUE(bare->gestureRecognizers().empty());
  EXPECT_FALSE(bare->attributedText());

  // A label in no screen: the tap finds no controller.
  auto loose = std::make_shared<ui::Label>(ui::Rect(0, 0, 300, 40));
  loose->setFont(ui::Font::systemFont(20));
  loose->setText("https://example.com");
  enableLinkDetection(loose);
  loose->gestureRecognizers().back()->fire(ui::Point{5, 12});
  EXPECT_EQ(env.pendingTaskCount(), 0u);

  // A tap below the last line is the last line; past the text's end there is no character.
  label->setText("http://a.io");
  enableLinkDetection(label);
  enableLinkDetection(label);
  EXPECT_EQ(label->gestureRecognizers().size(), 2u);
  tapCharacter(3, 5);
  ASSERT_TRUE(shownPage());
}

TEST_F(LabelLinksTest, HtmlTextWithColour) {
  setHTMLText(*label, "<p>Read <a href=\"https://example.com/terms\">terms</a></p>", ui::Color::red());
  ASSERT_TRUE(label->attributedText());
  EXPECT_EQ(label->attributedText()->string(), "Read terms\n");
  EXPECT_EQ(label->attributedText()->attributes(0).foregroundColor, ui::Color::red());
  EXPECT_EQ(label->attributedText()->attributes(6).linkURL()->absoluteString(), "https://example.com/terms");
  // Unreadable input leaves the label alone.
  setHTMLText(*label, "");
  EXPECT_EQ(label->attributedText()->string(), "Read terms\n");
}

}  // namespace
}  // namespace lumora
