// The screen printer and the UI commands on a small real view tree: a navigation screen with a
// label, a hidden label, a button, a field and a list, then an alert and a sheet over it.
#include "platform/device/screen_printer.h"

#include <gtest/gtest.h>

#include "platform/device/ui_screen_driver.h"
#include "run_command.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "platform/web/scripted_engine.h"
#include "platform/web/web_view.h"

namespace device {
namespace {

// A screen that is also its list's data source and delegate: the list asks it for rows and cells
// and reports selections back, so tests change rows and read selected and taps directly.
class ListScreen : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  std::string className() const override { return "ListScreen"; }
  int numberOfRows(ui::TableView&, int) override { return rows; }
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, const ui::IndexPath& ip) override {
    // Cells come from the reuse queue under the identifier the view builder registers, and each
    // shows "Video N", the text printed after each row's index.
    auto cell = table.dequeueReusableCell("row", ip);
    cell->textLabel()->setText("Video " + std::to_string(ip.row));
    return cell;
  }
  void didSelectRow(ui::TableView&, const ui::IndexPath& ip) override { selected.push_back(ip.row); }

  // Tests change this and then call reloadData, so the list and the printer see the new count.
  int rows = 12;
  std::vector<int> selected;
  int taps = 0;
  std::shared_ptr<ui::TableView> table;
  std::shared_ptr<ui::TextField> field;
};

class ScreenPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_ = std::make_shared<ListScreen>();
    screen_->setTitle("Home");
    // If the screen keeps its builder, a strong capture would make the screen own itself through
    // it; the weak pointer avoids that.
    std::weak_ptr<ListScreen> weak = screen_;
    screen_->setViewBuilder([weak](ui::ViewController&) {
      // The lock succeeds here because loadViewIfNeeded below runs the builder while screen_ still
      // holds the screen.
      auto self = weak.lock();
      auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 844));
      auto title = std::make_shared<ui::Label>(ui::Rect(20, 100, 350, 30));
      title->setOutletName("lbl_title");
      title->setText("Paste a link");
      root->addSubview(title);
      auto secret = std::make_shared<ui::Label>(ui::Rect(20, 140, 350, 30));
      secret->setOutletName("lbl_hidden");
      secret->setText("never shown");
      // Hidden, so the screen print must leave it out while the tree still lists it.
      secret->setHidden(true);
      root->addSubview(secret);
      auto field = std::make_shared<ui::TextField>(ui::Rect(20, 180, 250, 40));
      field->setOutletName("tf_search");
      field->setPlaceholder("Search or paste link");
      root->addSubview(field);
      // The builder stores the field and the list on the screen so tests reach them without
      // searching the view tree.
      self->field = field;
      auto button = std::make_shared<ui::Button>(ui::Rect(280, 180, 90, 40));
      button->setOutletName("btn_search");
      button->setTitle("Search", ui::ControlStates::kNormal);
      button->addAction([weak](ui::Control&) { if (auto s = weak.lock()) ++s->taps; }, ui::ControlEvent::kTouchUpInside);
      root->addSubview(button);
      auto table = std::make_shared<ui::TableView>(ui::Rect(0, 240, 390, 600));
      table->setOutletName("table_videos");
      table->registerCell("row", [] { return std::make_shared<ui::TableViewCell>(); });
      table->setDataSource(self);
      table->setDelegate(self);
      root->addSubview(table);
      self->table = table;
      return root;
    });
    nav_ = std::make_shared<ui::NavigationController>(screen_);
    window_ = ui::Window::make();
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
    screen_->loadViewIfNeeded();
    // Rows are loaded once the list exists, and runUntilIdle lets queued work finish before each
    // test reads the screen.
    screen_->table->reloadData();
    env_.runUntilIdle();
  }

  // Goes through the console's parser, so quoting and argument splitting are tested as they would
  // be typed.
  std::string run(const std::string& line) { return runCommand(driver_, env_, line); }

  ::testing::TaskEnvironment env_;
  std::shared_ptr<ListScreen> screen_;
  std::shared_ptr<ui::NavigationController> nav_;
  std::shared_ptr<ui::Window> window_;
  UiScreenDriver driver_;
};

TEST_F(ScreenPrinterTest, PrintsTheTopScreenSkippingHiddenViews) {
  std::string text = driver_.screen();
  EXPECT_EQ(text.rfind("┌─ ListScreen — Home\n", 0), 0u) << text;
  EXPECT_NE(text.find("│ label lbl_title: \"Paste a link\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("│ field tf_search: \"\" (placeholder \"Search or paste link\")\n"), std::string::npos) << text;
  EXPECT_NE(text.find("│ button btn_search \"Search\"\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("never shown"), std::string::npos) << text;
  // The list: a count, its first eight rows, and how many more.
  EXPECT_NE(text.find("│ list table_videos: 12 rows\n│   [0] Video 0\n"), std::string::npos) << text;
  // Twelve rows minus the eight printed leaves 4 more, and row 8 must not appear.
  EXPECT_NE(text.find("│   [7] Video 7\n│   … 4 more\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("[8] Video 8"), std::string::npos) << text;
  // The print opens with ┌─, the screen's class and title, and closes with └─ after its last line.
  EXPECT_TRUE(text.ends_with("\n└─")) << text;

  // The tree keeps hidden views, marked [hidden], so it explains what the print leaves out.
  std::string tree = driver_.tree();
  EXPECT_NE(tree.find("UILabel lbl_hidden"), std::string::npos) << tree;
  EXPECT_NE(tree.find("[hidden]"), std::string::npos) << tree;
}

TEST_F(ScreenPrinterTest, AWebPageShowsItsAddressTitleAndLoading) {
  // With the scripted engine installed, the test drives each navigation step itself through
  // lastPage.
  auto engine = web::installScriptedEngine();
  auto page = web::WebView::make({0, 400, 390, 200}, web::WebViewConfiguration::make());
  page->setOutletName("webView");
  screen_->view()->addSubview(page);
  EXPECT_NE(driver_.screen().find("│ web page webView: (no address)\n"), std::string::npos) << driver_.screen();
  auto url = *foundation::URL::fromString("https://video.test/watch?v=a1");
  page->load(foundation::URLRequest(url));
  // A committed but unfinished navigation prints the address with (loading); after a title and
  // finish it prints the title in quotes instead.
  engine->lastPage()->startProvisionalNavigation();
  engine->lastPage()->commit(url);
  env_.runUntilIdle();
  EXPECT_NE(driver_.screen().find("│ web page webView: https://video.test/watch?v=a1 (loading)\n"), std::string::npos)
      << driver_.screen();
  engine->lastPage()->setTitle("Watch");
  engine->lastPage()->finish();
  env_.runUntilIdle();
  EXPECT_NE(driver_.screen().find("│ web page webView: https://video.test/watch?v=a1 \"Watch\"\n"), std::string::npos)
      << driver_.screen();
}

TEST_F(ScreenPrinterTest, CommandsActOnTheScreenLikeAFinger) {
  // Before anything is being edited, return has nothing to act on; after the type commands below
  // it succeeds.
  EXPECT_EQ(run("return"), "no text field or web page is being edited");
  EXPECT_EQ(run("tap btn_search"), "");
  EXPECT_EQ(run("tap Search"), "");  // by title, case as shown
  EXPECT_EQ(screen_->taps, 2);

  EXPECT_EQ(run("type tf_search https://example.com/v/1"), "");
  EXPECT_EQ(screen_->field->text(), "https://example.com/v/1");
  EXPECT_NE(driver_.screen().find("field tf_search: \"https://example.com/v/1\" ✎"), std::string::npos);
  EXPECT_EQ(run("type \"Search or paste link\" again"), "");  // by placeholder; replaces the text
  EXPECT_EQ(screen_->field->text(), "again");
  EXPECT_EQ(run("return"), "");

  EXPECT_EQ(run("select table_videos 3"), "");
  EXPECT_EQ(screen_->selected, std::vector<int>{3});
  // Rows are indexed from 0, so 12 is one past the end of a 12-row list and is refused with the
  // count.
  EXPECT_NE(run("select table_videos 12").find("has 12 rows"), std::string::npos);

  EXPECT_EQ(run("paste hello"), "");
  EXPECT_EQ(ui::Pasteboard::general().string(), "hello");

  // A near-miss name is answered with the closest known name.
  EXPECT_EQ(run("tap btn_serch"), "unknown name 'btn_serch'; did you mean 'btn_search'?");
  EXPECT_EQ(run("tap lbl_hidden").find("unknown name"), 0u);  // hidden views cannot be reached
  // These commands, with nothing here to act on, each name what is missing: no back button on the
  // first screen, no sheet or ad, no permission prompt, no tab bar.
  EXPECT_EQ(run("back"), "there is no back button on this screen");
  EXPECT_EQ(run("close"), "nothing to close: no sheet or ad is showing");
  EXPECT_EQ(run("allow"), "nothing is asking for a permission");
  EXPECT_EQ(run("tab 0"), "there is no tab bar on this screen");
}

TEST_F(ScreenPrinterTest, ListsShowTheRowsOnScreenAndScrollLikeAFinger) {
  // Sets the row count and reloads, so the list asks the data source for rows again.
  auto reload = [&](int rows) {
    screen_->rows = rows;
    screen_->table->reloadData();
  };
  reload(1);
  EXPECT_NE(driver_.screen().find("│ list table_videos: 1 row\n│   [0] Video 0\n"), std::string::npos);
  // One row of 44 points fits in 600, so the list has nowhere to scroll and says so.
  EXPECT_EQ(run("scroll table_videos down"), "'table_videos' does not scroll up or down");
  EXPECT_EQ(run("scroll lbl_title down").find("unknown list or scroll view 'lbl_title'"), 0u);

  // 37 rows of 44 points in 600: rows 0 to 13 show, the first eight are printed.
  reload(37);
  std::string text = driver_.screen();
  EXPECT_NE(text.find("│ list table_videos: rows [0]–[13] of 37\n│   [0] Video 0\n"), std::string::npos) << text;
  // Fourteen rows show but only eight are printed: 37 − 8 leaves 29 more.
  EXPECT_NE(text.find("│   [7] Video 7\n│   … 29 more\n"), std::string::npos) << text;

  // A swipe moves the content a page (the list's height); the finger lifts at rest.
  EXPECT_EQ(run("scroll table_videos down"), "");
  // At offset 600, row 13 (572–616) is at the top and row 27 (1188–1232) is at the bottom edge of
  // 1200; rows 0–12 are the 13 above, and after [13]–[20] are printed, 37 − 21 leaves 16 more.
  EXPECT_EQ(screen_->table->contentOffset().y, 600);
  text = driver_.screen();
  EXPECT_NE(text.find("│ list table_videos: rows [13]–[27] of 37\n│   … 13 above\n│   [13] Video 13\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("│   [20] Video 20\n│   … 16 more\n"), std::string::npos) << text;
  EXPECT_EQ(run("scroll table_videos up 0.5"), "");
  // Half a page is 300 points, so 600 − 300.
  EXPECT_EQ(screen_->table->contentOffset().y, 300);
  EXPECT_EQ(run("scroll table_videos down 10"), "");  // stops at the end
  // The list's last 30 points lie over the home indicator: its end scrolls above it.
  EXPECT_EQ(screen_->table->contentOffset().y, 37 * 44 - 600 + 30);

  // Selecting a row off screen first scrolls it into view, as a finger would, then taps it.
  EXPECT_EQ(run("select table_videos [2]"), "");
  EXPECT_EQ(screen_->selected, std::vector<int>{2});
  // Row 2 begins at 2 × 44 = 88; from 88 to 688 the list shows rows 2 to 15 (660–704).
  EXPECT_EQ(screen_->table->contentOffset().y, 88);  // the row's top edge at the list's top
  EXPECT_NE(driver_.screen().find("rows [2]–[15] of 37"), std::string::npos);
}

TEST_F(ScreenPrinterTest, AListInsideAScrollViewShowsTheRowsTheScreenShows) {
  // A fully grown list (height = rows × 44) inside a page that scrolls: the page decides.
  auto page = std::make_shared<ui::ScrollView>(ui::Rect(0, 240, 390, 600));
  page->setOutletName("scrollView");
  auto root = screen_->view();
  // The list moves into the page with a frame tall enough for all 37 rows, so it never scrolls
  // itself and the page's offset decides what shows.
  screen_->table->removeFromSuperview();
  root->addSubview(page);
  page->addSubview(screen_->table);
  screen_->rows = 37;
  screen_->table->setFrame({0, 0, 390, 37 * 44});
  page->setContentSize({390, 37 * 44});
  screen_->table->reloadData();
  // A list as tall as its content makes every row a visible cell, so counting cells cannot tell
  // what the screen shows.
  EXPECT_EQ(screen_->table->visibleCells().size(), 37u);
  EXPECT_NE(driver_.screen().find("list table_videos: rows [0]–[13] of 37"), std::string::npos);
  // Row 30 spans 1320 to 1364 = 31 × 44; with 600 − 30 = 570 usable points, the page scrolls to
  // 794.
  EXPECT_EQ(run("select table_videos 30"), "");
  EXPECT_EQ(screen_->selected, std::vector<int>{30});
  // The row's bottom edge at the page's bottom, above the home indicator (the page's last 30 points).
  EXPECT_EQ(page->contentOffset().y, 31 * 44 - 570);
  // The list itself stays at 0, since only the page moved.
  EXPECT_EQ(screen_->table->contentOffset().y, 0);
  EXPECT_EQ(run("scroll scrollView up"), "");
  // A page up moves 600 points: 794 − 600 = 194 = 31 × 44 − 1170.
  EXPECT_EQ(page->contentOffset().y, 31 * 44 - 1170);
}

// A list under a navigation bar and over a tab bar: the rows the bars hide are not on screen, and
// the end of the list scrolls above the tab bar.
TEST_F(ScreenPrinterTest, RowsUnderTheBarsAreNotOnScreenAndTheLastOneScrollsAboveTheTabBar) {
  auto tabs = std::make_shared<ui::TabBarController>();
  // The tab bar controller becomes the root and holds nav_, so the list now sits under both a
  // navigation bar and a tab bar.
  window_->setRootViewController(tabs);
  tabs->setViewControllers({nav_});
  env_.runUntilIdle();
  // The list fills the whole 844-point screen, so the bars overlap its top and bottom.
  screen_->table->setFrame({0, 0, 390, 844});
  screen_->rows = 37;
  screen_->table->reloadData();
  window_->layoutIfNeeded();
  // 47 + 44 points of bars above, 83 below: rows 0 to 15 show between them.
  EXPECT_EQ(screen_->table->contentOffset().y, -91);
  // Offset −91 puts content 0 at the navigation bar's bottom; content 0 to 670 lies between the
  // bars, which takes in rows 0 to 15 (660–704).
  EXPECT_NE(driver_.screen().find("list table_videos: rows [0]–[15] of 37"), std::string::npos)
      << driver_.screen();
  EXPECT_EQ(run("scroll table_videos down 10"), "");
  // The furthest offset is 37 × 44 + 83 − 844 = 867, which puts the last row's bottom at the tab
  // bar's top; the visible content starts at 958, inside row 21 (924–968).
  EXPECT_EQ(screen_->table->contentOffset().y, 37 * 44 + 83 - 844);
  EXPECT_NE(driver_.screen().find("list table_videos: rows [21]–[36] of 37"), std::string::npos)
      << driver_.screen();
}

TEST_F(ScreenPrinterTest, ASwipeOnAPagingViewSettlesOnTheNextPages) {
  auto pages = std::make_shared<ui::ScrollView>(ui::Rect(0, 240, 390, 300));
  pages->setOutletName("scroll_pages");
  // Paging makes a swipe settle on page boundaries: four pages of 390 points give offsets 0 to
  // 1170.
  pages->isPagingEnabled = true;
  pages->setContentSize({390 * 4, 300});
  screen_->view()->addSubview(pages);
  EXPECT_EQ(run("scroll scroll_pages right"), "");
  EXPECT_TRUE(pages->isDecelerating());  // the release settles on the clock
  env_.fastForwardBy(2.0);
  EXPECT_EQ(pages->contentOffset().x, 390);
  EXPECT_EQ(run("scroll scroll_pages right 2"), "");
  env_.fastForwardBy(2.0);
  // Two more pages reach 3 × 390 = 1170, the last page.
  EXPECT_EQ(pages->contentOffset().x, 3 * 390);
  // The content is exactly as tall as the view, so there is no vertical scrolling.
  EXPECT_EQ(run("scroll scroll_pages up"), "'scroll_pages' does not scroll up or down");
}

TEST_F(ScreenPrinterTest, AlertShowsOverItsScreenAndTakesItsButtons) {
  auto alert = std::make_shared<ui::AlertController>("Error", "Could not download", ui::AlertController::Style::Alert);
  std::vector<std::string> tapped;
  alert->addAction(std::make_shared<ui::AlertAction>("OK", ui::AlertAction::Style::Default,
                                                     [&](ui::AlertAction&) { tapped.push_back("OK"); }));
  alert->addAction(std::make_shared<ui::AlertAction>("Retry", ui::AlertAction::Style::Default,
                                                     [&](ui::AlertAction&) { tapped.push_back("Retry"); }));
  // Presented with animation, so the clock is moved past it before printing.
  screen_->present(alert, true);
  env_.fastForwardBy(1.0);

  std::string text = driver_.screen();
  EXPECT_EQ(text.rfind("┌─ ListScreen", 0), 0u) << text;  // the screen stays under the alert
  EXPECT_NE(text.find("├─ alert \"Error\": \"Could not download\"\n│  [OK] [Retry]"), std::string::npos) << text;

  // Only the alert's buttons answer while it shows.
  EXPECT_EQ(run("tap btn_search"), "unknown alert button 'btn_search'");
  // Alert buttons match their titles without regard to case, so retry finds Retry.
  EXPECT_EQ(run("tap retry"), "");
  env_.fastForwardBy(1.0);
  // Only the tapped action's handler runs, and the alert is gone once its dismissal has run on the
  // clock.
  EXPECT_EQ(tapped, std::vector<std::string>{"Retry"});
  EXPECT_EQ(driver_.screen().find("alert"), std::string::npos);
}

TEST_F(ScreenPrinterTest, SheetShowsOverItsScreenAndCloses) {
  auto sheet = std::make_shared<ui::ViewController>();
  sheet->setTitle("Download");
  sheet->setViewBuilder([](ui::ViewController&) {
    auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 400));
    auto button = std::make_shared<ui::Button>(ui::Rect(20, 20, 200, 44));
    button->setOutletName("btn_download");
    button->setTitle("Download", ui::ControlStates::kNormal);
    root->addSubview(button);
    return root;
  });
  // A page sheet prints as its own section below its presenter and is one of the things close
  // accepts.
  sheet->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
  screen_->present(sheet, true);
  env_.fastForwardBy(1.0);

  std::string text = driver_.screen();
  EXPECT_EQ(text.rfind("┌─ ListScreen", 0), 0u) << text;
  // The sheet's section starts with ├─, its class and title, then its own views.
  auto at = text.find("├─ sheet UIViewController — Download\n│ button btn_download \"Download\"");
  EXPECT_NE(at, std::string::npos) << text;
  // What is under the sheet is shown but out of reach.
  EXPECT_EQ(run("tap btn_search").find("unknown name"), 0u);
  EXPECT_EQ(run("tap btn_download"), "");

  // After close and the dismissal animation, no sheet section is printed.
  EXPECT_EQ(run("close"), "");
  env_.fastForwardBy(1.0);
  EXPECT_EQ(driver_.screen().find("sheet"), std::string::npos);
}

// Without the fixture: a tab bar controller is the root, holding three titled screens and no
// navigation controller.
TEST(ScreenPrinterTabs, TabBarAndOverlaysShowAndTabsAnswer) {
  ::testing::TaskEnvironment env;
  auto tabs = std::make_shared<ui::TabBarController>();
  std::vector<std::shared_ptr<ui::ViewController>> screens;
  for (const char* name : {"Home", "Trending", "Edit"}) {
    auto vc = std::make_shared<ui::ViewController>();
    vc->setTitle(name);
    screens.push_back(vc);
  }
  tabs->setViewControllers(screens);
  auto window = ui::Window::make();
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  env.runUntilIdle();
  UiScreenDriver driver;

  std::string text = driver.screen();
  EXPECT_EQ(text.rfind("┌─ UIViewController — Home\n", 0), 0u) << text;
  // The selected tab is bracketed together with its index, and the others show their index and
  // title.
  EXPECT_NE(text.find("│ tabs: [0 Home] 1 Trending 2 Edit\n"), std::string::npos) << text;

  // Commands are built directly here, skipping the parser; an empty string means success.
  EXPECT_EQ(driver.run(Command{"tab", {"2"}}), "");
  EXPECT_EQ(tabs->selectedIndex(), 2);
  EXPECT_EQ(driver.run(Command{"tap", {"trending"}}), "");  // a tab by its title
  EXPECT_EQ(tabs->selectedIndex(), 1);
  // Three tabs give indices 0 to 2, so 3 is refused with the range.
  EXPECT_EQ(driver.run(Command{"tab", {"3"}}), "the tab bar has tabs 0 to 2");
  EXPECT_EQ(driver.run(Command{"tab", {"edit"}}), "");  // `tab NAME` as `tab N`
  EXPECT_EQ(tabs->selectedIndex(), 2);
  // A misspelled tab name is answered with the closest title.
  EXPECT_EQ(driver.run(Command{"tab", {"Trendng"}}), "unknown tab 'Trendng'; did you mean 'Trending'?");

  // A toast-like view laid on the window itself is shown apart from the screen.
  auto toast = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 80));
  toast->setOutletName("toast");
  auto message = std::make_shared<ui::Label>(ui::Rect(10, 10, 370, 40));
  message->setText("Video saved");
  toast->addSubview(message);
  // A view added straight to the window, outside any screen, prints as an overlay section, and
  // once hidden it drops out.
  window->addSubview(toast);
  text = driver.screen();
  EXPECT_NE(text.find("├─ overlay UIView toast\n│ label: \"Video saved\"\n└─"), std::string::npos) << text;
  toast->setHidden(true);
  EXPECT_EQ(driver.screen().find("overlay"), std::string::npos);
}

// A tab's first screen without a title of its own takes the tab's; a screen pushed over it does
// not (the popular list over Home printed as "Home").
TEST(ScreenPrinterTabs, OnlyATabsFirstScreenTakesTheTabsTitle) {
  ::testing::TaskEnvironment env;
  // The first screen has no title of its own, and the navigation controller carries Home.
  auto first = std::make_shared<ui::ViewController>();
  auto nav = std::make_shared<ui::NavigationController>(first);
  nav->setTitle("Home");
  auto tabs = std::make_shared<ui::TabBarController>();
  tabs->setViewControllers({nav});
  auto window = ui::Window::make();
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  env.runUntilIdle();
  UiScreenDriver driver;
  EXPECT_EQ(driver.screen().rfind("┌─ UIViewController — Home\n", 0), 0u) << driver.screen();
  // After a push the top screen is no longer the tab's first and has no title, so the header shows
  // only its class.
  nav->pushViewController(std::make_shared<ui::ViewController>(), false);
  env.runUntilIdle();
  EXPECT_EQ(driver.screen().rfind("┌─ UIViewController\n", 0), 0u) << driver.screen();
}

}  // namespace
}  // namespace device
