// The console's finger on web pages: taps at a point or in the middle, swipes and typing reach
// the page (the scripted engine records what it got); a page that takes no touches gets none;
// the system's full-screen player closes with `close`.
#include <gtest/gtest.h>

#include "platform/device/ui_screen_driver.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/controller_hierarchy.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "platform/web/full_screen_player.h"
#include "platform/web/scripted_engine.h"
#include "platform/web/web_view.h"
#include "run_command.h"

namespace device {
namespace {

class WebFingerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_ = std::make_shared<ui::ViewController>();
    screen_->setViewBuilder([this](ui::ViewController&) {
      auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 844));
      page_ = web::WebView::make({0, 100, 390, 600}, web::WebViewConfiguration::make());
      page_->setOutletName("webView");
      root->addSubview(page_);
      player_ = web::WebView::make({0, 720, 390, 120}, web::WebViewConfiguration::make());
      player_->setOutletName("playerPage");
      player_->setUserInteractionEnabled(false);
      root->addSubview(player_);
      return root;
    });
    window_ = ui::Window::make();
    window_->setRootViewController(screen_);
    window_->makeKeyAndVisible();
    screen_->loadViewIfNeeded();
    page_->load(foundation::URLRequest(*foundation::URL::fromString("https://site.test/")));
    player_->load(foundation::URLRequest(*foundation::URL::fromString("https://site.test/watch")));
    env_.runUntilIdle();
  }

  std::shared_ptr<web::ScriptedPage> pageOf(const std::shared_ptr<web::WebView>& view) {
    auto engine = std::dynamic_pointer_cast<web::ScriptedEngine>(web::engine());
    for (const auto& p : engine->pages())
      if (!p->loads().empty() && p->loads().back().url == view->lastRequest()->url) return p;
    return nullptr;
  }

  std::string run(const std::string& line) { return runCommand(driver_, env_, line); }

  ::testing::TaskEnvironment env_;
  std::shared_ptr<ui::ViewController> screen_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<web::WebView> page_, player_;
  UiScreenDriver driver_;
};

TEST_F(WebFingerTest, TapsSwipesAndTypingReachThePageInItsOwnPoints) {
  auto page = pageOf(page_);
  ASSERT_TRUE(page);
  EXPECT_EQ(run("tap webView at 120,80"), "");
  EXPECT_EQ(run("tap webView"), "");  // its middle
  EXPECT_EQ(run("type webView cats & dogs"), "");
  EXPECT_EQ(run("return"), "");
  EXPECT_EQ(page->input(), (std::vector<std::string>{"tap 120,80", "tap 195,300", "text cats & dogs", "key Return"}));

  // A swipe is one touch that moves: down the page takes a finger moving up, within the page.
  EXPECT_EQ(run("scroll webView down 2"), "");
  const auto& input = page->input();
  ASSERT_EQ(input.size(), 4u + 2 * 12);
  EXPECT_EQ(input[4], "touchStart 195,480");
  EXPECT_EQ(input[14], "touchMove 195,120");
  EXPECT_EQ(input[15], "touchEnd");
  EXPECT_EQ(input[16], "touchStart 195,480");
  EXPECT_EQ(run("scroll webView up"), "");
  EXPECT_EQ(input[28], "touchStart 195,120");
  EXPECT_EQ(input[38], "touchMove 195,480");
}

// A finger waits for the browser to draw the page (asking for a picture draws it), and a swipe
// that moves nothing under the finger says so once the page is at rest (or the time is up).
TEST_F(WebFingerTest, AFingerWaitsForTheDrawnPageAndASwipeSaysWhenNothingMoved) {
  auto page = pageOf(page_);
  ASSERT_TRUE(page);
  auto command = [](const std::string& line) { return *parseCommand(line).command; };
  page->setDrawn(false);
  for (const char* line : {"tap webView", "tap webView at 10,10", "scroll webView down"})
    EXPECT_EQ(driver_.awaits(command(line)), "'webView' has not drawn its page") << line;
  EXPECT_TRUE(page->viewport().has_value());
  EXPECT_TRUE(page->input().empty());
  // Other views, and a page no finger reaches, wait for nothing: their own errors say why.
  EXPECT_EQ(driver_.awaits(command("tap playerPage")), "");
  EXPECT_EQ(driver_.awaits(command("type webView cats")), "");
  page->setDrawn(true);
  EXPECT_EQ(driver_.awaits(command("tap webView")), "");
  EXPECT_EQ(driver_.outcome(true), "");  // a tap leaves nothing to look at

  // A long page moves under the swipe: nothing to say.
  page->setDocumentHeight(3000);
  const Command swipe = command("scroll webView down");
  EXPECT_EQ(driver_.awaits(swipe), "'webView' has not told where it is scrolled");
  env_.runUntilIdle();
  EXPECT_EQ(driver_.awaits(swipe), "");
  EXPECT_EQ(driver_.run(swipe), "");
  EXPECT_EQ(driver_.outcome(false), std::nullopt);  // asked again after the swipe
  env_.runUntilIdle();
  EXPECT_EQ(driver_.outcome(false), "");
  EXPECT_GT(page->scrollY(), 0);

  // At its end it does not. While the page still moves by itself (a fling) the swipe is watched,
  // until the time is up; a page at rest after the swipe's lifts says so at the next look. Once.
  page->scrollBy(3000);
  auto swipeAtTheEnd = [&](const Command& c) {
    EXPECT_EQ(driver_.awaits(c), "'webView' has not told where it is scrolled");
    env_.runUntilIdle();
    EXPECT_EQ(driver_.awaits(c), "");
    EXPECT_EQ(driver_.run(c), "");
  };
  const std::string still = "the swipe moved nothing under the finger on 'webView'";
  page->setMoving(true);
  swipeAtTheEnd(swipe);
  for (int look = 0; look < 3; ++look) {
    EXPECT_EQ(driver_.outcome(false), std::nullopt);
    env_.runUntilIdle();
  }
  EXPECT_EQ(driver_.outcome(true), still);
  EXPECT_EQ(driver_.outcome(true), "");
  page->setMoving(false);
  swipeAtTheEnd(command("scroll webView down 3"));
  EXPECT_EQ(driver_.outcome(false), std::nullopt);  // asked after the swipe
  env_.runUntilIdle();
  EXPECT_EQ(driver_.outcome(false), still);
  EXPECT_EQ(driver_.outcome(false), "");

  // A screen on its way out still covers the page: the finger waits until it has gone.
  auto sheet = std::make_shared<ui::ViewController>();
  sheet->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  screen_->present(sheet, false);
  env_.runUntilIdle();
  sheet->dismiss(true);
  EXPECT_EQ(driver_.awaits(command("tap webView")), "'webView' is still covered by a screen on its way out");
  env_.fastForwardBy(1);
  EXPECT_EQ(driver_.awaits(command("tap webView")), "");
}

TEST_F(WebFingerTest, APageThatTakesNoTouchesGetsNoneAndPointsOutsideAreRefused) {
  EXPECT_EQ(run("tap webView at 391,10"), "the point 391,10 lies outside 'webView' (390 × 600 points)");
  EXPECT_EQ(run("tap playerPage"), "'playerPage' does not take touches");
  EXPECT_EQ(run("tap playerPage at 10,10"), "'playerPage' does not take touches");
  EXPECT_EQ(run("scroll playerPage down"), "'playerPage' does not take touches");
  EXPECT_EQ(run("type playerPage hello"), "'playerPage' does not take touches");
  EXPECT_EQ(run("return"), "no text field or web page is being edited");
  EXPECT_TRUE(pageOf(player_)->input().empty());
  // Another view over a point of the page takes the finger there.
  auto cover = std::make_shared<ui::View>(ui::Rect(0, 100, 100, 50));
  cover->setOutletName("view_cover");
  screen_->view()->addSubview(cover);
  EXPECT_EQ(run("tap webView at 10,10"), "the point 10,10 of 'webView' is covered by view_cover");
  EXPECT_TRUE(pageOf(page_)->input().empty());
}

TEST_F(WebFingerTest, ThePagesFullScreenCoversTheWindowAndCloseBringsItBack) {
  auto page = pageOf(page_);
  page->setFullScreen(true);
  env_.fastForwardBy(1);
  auto player = std::dynamic_pointer_cast<web::FullScreenPlayer>(ui::topMostViewController());
  ASSERT_TRUE(player);
  EXPECT_EQ(page_->superview(), player->view());
  EXPECT_EQ(page_->frame(), ui::Rect(0, 0, 390, 844));
  EXPECT_TRUE(page_->isFullScreen());

  EXPECT_EQ(run("close"), "");
  env_.fastForwardBy(1);
  EXPECT_EQ(ui::topMostViewController(), screen_);
  EXPECT_EQ(page_->superview(), screen_->view());
  EXPECT_EQ(screen_->view()->subviews().front(), page_);  // in its place, under the player page
  EXPECT_EQ(page_->frame(), ui::Rect(0, 100, 390, 600));
  EXPECT_FALSE(page_->isFullScreen());
  EXPECT_EQ(page->input().back(), "exitFullScreen");

  // A page that leaves full screen by itself closes the player too; its "Done" asks the page.
  page->setFullScreen(true);
  env_.fastForwardBy(1);
  ASSERT_TRUE(std::dynamic_pointer_cast<web::FullScreenPlayer>(ui::topMostViewController()));
  page->setFullScreen(false);
  env_.fastForwardBy(1);
  EXPECT_EQ(ui::topMostViewController(), screen_);
  EXPECT_EQ(page_->superview(), screen_->view());
  page->setFullScreen(true);
  env_.fastForwardBy(1);
  EXPECT_EQ(run("tap Done"), "");
  env_.fastForwardBy(1);
  EXPECT_EQ(ui::topMostViewController(), screen_);
  EXPECT_FALSE(page->isFullScreen());
}

}  // namespace
}  // namespace device
