#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/testing/task_environment.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

// Logs the delegate calls; each run of didScroll calls is one "scroll xN" entry.
struct Recorder : TableViewDataSource, TableViewDelegate {
  std::vector<std::string> calls;
  Point velocity;
  int rows = 40;
  void note(const std::string& call) {
    if (call == "scroll" && !calls.empty() && calls.back().rfind("scroll", 0) == 0) {
      int n = calls.back() == "scroll" ? 1 : std::stoi(calls.back().substr(8));
      calls.back() = "scroll x" + std::to_string(n + 1);
      return;
    }
    calls.push_back(call);
  }
  void scrollViewDidScroll(ScrollView&) override { note("scroll"); }
  void scrollViewWillBeginDragging(ScrollView&) override { note("beginDragging"); }
  void scrollViewWillEndDragging(ScrollView&, Point v, Point&) override {
    velocity = v;
    note("willEndDragging");
  }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    note(decelerate ? "endDragging decelerate" : "endDragging");
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override { note("beginDecelerating"); }
  void scrollViewDidEndDecelerating(ScrollView&) override { note("endDecelerating"); }

  int numberOfRows(TableView&, int) override { return rows; }
  std::optional<CGFloat> heightForRow(TableView&, const IndexPath&) override { return 100; }
  std::shared_ptr<TableViewCell> cellForRow(TableView& table, const IndexPath& ip) override {
    calls.push_back("cell " + std::to_string(ip.row));
    return table.dequeueReusableCell("Cell", ip);
  }
};

class ScrollTest : public ::testing::Test {
 protected:
  std::shared_ptr<ScrollView> makeScroll(Size content, bool paging = false) {
    auto s = std::make_shared<ScrollView>(Rect(0, 0, 390, 844));
    s->setContentSize(content);
    s->isPagingEnabled = paging;
    s->setScrollDelegate(recorder);
    return s;
  }
  ::testing::TaskEnvironment env;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(ScrollTest, AFlickDeceleratesOnTheClockWithTheDelegateCallsInOrder) {
  auto scroll = makeScroll({390, 5000});
  // The finger moves up 200 points in 4 moves and lifts at 1000 points a second.
  ASSERT_TRUE(scroll->drag({0, -200}, 4, {0, -1000}));
  EXPECT_EQ(scroll->contentOffset(), Point(0, 200));
  EXPECT_EQ(recorder->velocity, Point(0, 1));  // points per millisecond, towards larger offsets
  EXPECT_TRUE(scroll->isDecelerating());
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"beginDragging", "scroll x4", "willEndDragging",
                                                       "endDragging decelerate", "beginDecelerating"}));
  recorder->calls.clear();
  env.fastForwardBy(1s);
  double midway = scroll->contentOffset().y;
  EXPECT_GT(midway, 400);
  EXPECT_LT(midway, 699);
  env.fastForwardBy(5s);
  // 1 point per millisecond kept at 0.998 per millisecond travels 499 points.
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 699);
  EXPECT_FALSE(scroll->isDecelerating());
  ASSERT_EQ(recorder->calls.size(), 2u);
  EXPECT_EQ(recorder->calls.back(), "endDecelerating");
  EXPECT_GT(std::stoi(recorder->calls.front().substr(8)), 60);  // a step a frame
  EXPECT_EQ(env.pendingTaskCount(), 0u);
}

TEST_F(ScrollTest, DragsStopAtTheEndsAndAReleaseAtRestDoesNotDecelerate) {
  auto scroll = makeScroll({390, 1000});
  scroll->drag({0, -500}, 5);
  EXPECT_EQ(scroll->contentOffset(), Point(0, 156));  // 1000 − 844
  EXPECT_EQ(recorder->calls.back(), "endDragging");
  scroll->drag({0, -100}, 1, {0, -3000});  // already at the end: nowhere to go
  EXPECT_FALSE(scroll->isDecelerating());
  scroll->drag({0, 1000});
  EXPECT_EQ(scroll->contentOffset(), Point(0, 0));
  // Too short to scroll: the content does not move, and disabled scrolling refuses the drag.
  auto small = makeScroll({390, 500});
  small->drag({0, -100});
  EXPECT_EQ(small->contentOffset(), Point(0, 0));
  small->isScrollEnabled = false;
  EXPECT_FALSE(small->drag({0, -100}));
}

TEST_F(ScrollTest, PagingSettlesOnPageBoundaries) {
  struct Case {
    const char* name;
    double finger;    // horizontal finger move
    double velocity;  // finger velocity, points per second
    double page;      // where it settles, in pages
  };
  const Case cases[] = {
      {"a flick goes on to the next page", -100, -800, 1},
      {"a slow short drag comes back", -150, 0, 0},
      {"a slow long drag goes on", -250, 0, 1},
      {"a flick back returns", -500, 600, 1},
      {"past the last page's middle it is the end", -700, -800, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder->calls.clear();
    auto scroll = makeScroll({390 * 3, 844}, true);
    scroll->drag({c.finger, 0}, 2, {c.velocity, 0});
    env.fastForwardBy(3s);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, c.page * 390);
    EXPECT_EQ(recorder->calls.back(), "endDecelerating");
    EXPECT_FALSE(scroll->isDecelerating());
  }
}

TEST_F(ScrollTest, ANewDragOrAnOffsetFromCodeStopsADeceleration) {
  auto scroll = makeScroll({390, 5000});
  scroll->drag({0, -100}, 1, {0, -2000});
  env.fastForwardBy(100ms);
  scroll->setContentOffset({0, 50});
  env.fastForwardBy(5s);
  EXPECT_EQ(scroll->contentOffset(), Point(0, 50));
  scroll->drag({0, -100}, 1, {0, -2000});
  scroll->drag({0, 10}, 1);
  env.fastForwardBy(5s);
  EXPECT_EQ(scroll->contentOffset(), Point(0, 140));
  EXPECT_EQ(std::count(recorder->calls.begin(), recorder->calls.end(), "endDecelerating"), 0);
  EXPECT_EQ(env.pendingTaskCount(), 0u);
}

TEST_F(ScrollTest, ScrollRectToVisibleMovesTheLeast) {
  auto scroll = makeScroll({390, 3000});
  scroll->scrollRectToVisible({0, 100, 390, 100});  // already visible
  EXPECT_EQ(scroll->contentOffset(), Point(0, 0));
  scroll->scrollRectToVisible({0, 1000, 390, 100});  // below: its bottom edge comes to the bottom
  EXPECT_EQ(scroll->contentOffset(), Point(0, 256));
  scroll->scrollRectToVisible({0, 50, 390, 100});  // above: its top edge comes to the top
  EXPECT_EQ(scroll->contentOffset(), Point(0, 50));
  scroll->scrollRectToVisible({0, 2900, 390, 400});  // past the end: as far as the content goes
  EXPECT_EQ(scroll->contentOffset(), Point(0, 2156));
}

TEST_F(ScrollTest, AFingerOnAListLoadsTheRowsItBringsIntoViewAndReusesTheRest) {
  auto table = std::make_shared<TableView>(Rect(0, 0, 390, 300));
  table->registerCell("Cell", [] { return std::make_shared<TableViewCell>(); });
  table->setDataSource(recorder);
  table->setDelegate(recorder);
  auto root = std::make_shared<View>(Rect(0, 0, 390, 844));
  root->addSubview(table);
  root->layoutIfNeeded();
  recorder->calls.clear();
  // A drag over a cell goes to the list, which takes only moves along the way it scrolls.
  drag(root, {200, 250}, {200, 50}, 2);
  EXPECT_EQ(table->contentOffset(), Point(0, 200));
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"beginDragging", "scroll", "cell 3", "scroll",
                                                       "cell 4", "willEndDragging", "endDragging"}));
  drag(root, {200, 250}, {200, 50}, 1, {0, -1500});
  env.fastForwardBy(5s);
  auto rows = table->indexPathsForVisibleRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_GT(rows.front().row, 10);
  // Never more cells than 300 points show of 100-point rows at once: they are reused.
  EXPECT_EQ(table->pooledCellCount("Cell") + table->visibleCells().size(), 4u);
  double before = table->contentOffset().y;
  drag(root, {300, 100}, {100, 100}, 1);  // sideways: nothing scrolls that way
  EXPECT_EQ(table->contentOffset().y, before);
}

// A full-screen list of 40 rows of 100 points as the screen of a container: the safe area over it
// (notch, bars, home indicator) becomes its adjusted inset, so its first row starts below the top
// bar and its last row can be brought above the bottom one, by a finger and from code.
TEST_F(ScrollTest, AListUnderBarsStartsBelowTheTopBarAndEndsAboveTheBottomOne) {
  struct Case {
    const char* name;
    bool navigation, navigationBarShown, tabs;
    EdgeInsets inset;
  };
  const Case cases[] = {
      {"tab bar", false, false, true, {47, 0, 83, 0}},
      {"navigation bar in a tab bar", true, true, true, {47 + 44, 0, 83, 0}},
      {"hidden navigation bar, no tab bar", true, false, false, {47, 0, 34, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = std::make_shared<ViewController>();
    std::shared_ptr<TableView> table;
    screen->setViewBuilder([&](ViewController&) {
      table = std::make_shared<TableView>(Rect(0, 0, 390, 844));
      table->registerCell("Cell", [] { return std::make_shared<TableViewCell>(); });
      table->setDataSource(recorder);
      table->setDelegate(recorder);
      return table;
    });
    std::shared_ptr<ViewController> top = screen;
    std::shared_ptr<NavigationController> nav;
    if (c.navigation) {
      nav = std::make_shared<NavigationController>(screen);
      nav->setNavigationBarHidden(!c.navigationBarShown, false);
      top = nav;
    }
    if (c.tabs) {
      auto tabs = std::make_shared<TabBarController>();
      tabs->setViewControllers({top});
      top = tabs;
    }
    auto window = Window::make();
    window->setRootViewController(top);
    window->makeKeyAndVisible();
    env.runUntilIdle();
    EXPECT_EQ(table->adjustedContentInset(), c.inset);
    EXPECT_EQ(table->contentOffset().y, -c.inset.top);  // the first row just below the top bar
    const double end = 4000 + c.inset.bottom - 844;
    table->drag({0, -10000});
    EXPECT_EQ(table->contentOffset().y, end);
    const IndexPath last{0, 39};
    EXPECT_EQ(table->convert(table->rectForRow(last), nullptr).maxY(), 844 - c.inset.bottom);
    EXPECT_NE(table->cellForRow(last), nullptr);
    table->scrollToRow({0, 0}, TableView::ScrollPosition::Top);
    EXPECT_EQ(table->contentOffset().y, -c.inset.top);
    table->scrollToRow(last, TableView::ScrollPosition::Bottom);
    EXPECT_EQ(table->contentOffset().y, end);
    table->setContentOffset({0, 0});
    table->scrollRectToVisible(table->rectForRow({0, 20}));  // its bottom just above the bottom bar
    EXPECT_EQ(table->contentOffset().y, 2100 - (844 - c.inset.bottom));
    if (nav && c.navigationBarShown) {
      // A list resting at its top stays there when the bar goes.
      table->setContentOffset({0, -c.inset.top});
      nav->setNavigationBarHidden(true, false);
      screen->view()->setNeedsLayout();
      window->layoutIfNeeded();
      EXPECT_EQ(table->contentOffset().y, -47);
    }
    window->setRootViewController(nullptr);
    env.runUntilIdle();
  }
}

TEST_F(ScrollTest, OnlyScrollingContentInAWindowIsAdjustedUnlessToldOtherwise) {
  auto window = Window::make();
  window->makeKeyAndVisible();
  auto scroll = makeScroll({390, 2000});
  EXPECT_EQ(scroll->adjustedContentInset(), EdgeInsets{});  // outside a window
  window->addSubview(scroll);
  EXPECT_EQ(scroll->adjustedContentInset(), (EdgeInsets{47, 0, 34, 0}));
  scroll->contentInset = {0, 0, 10, 0};
  EXPECT_EQ(scroll->maxContentOffset().y, 2000 + 44 - 844);
  scroll->contentInsetAdjustmentBehavior = ScrollView::ContentInsetAdjustmentBehavior::Never;
  EXPECT_EQ(scroll->maxContentOffset().y, 2000 + 10 - 844);
  // Content that fits does not scroll, so nothing is added, unless always asked.
  scroll->contentInsetAdjustmentBehavior = ScrollView::ContentInsetAdjustmentBehavior::Automatic;
  scroll->setContentSize({390, 400});
  EXPECT_EQ(scroll->adjustedContentInset(), (EdgeInsets{0, 0, 10, 0}));
  EXPECT_FALSE(scroll->canScrollVertically());
  scroll->contentInsetAdjustmentBehavior = ScrollView::ContentInsetAdjustmentBehavior::Always;
  EXPECT_EQ(scroll->adjustedContentInset(), (EdgeInsets{47, 0, 44, 0}));
  // A strip below the notch and above the indicator overlaps nothing.
  scroll->setFrame({0, 100, 390, 300});
  EXPECT_EQ(scroll->adjustedContentInset(), (EdgeInsets{0, 0, 10, 0}));
}

}  // namespace
}  // namespace ui
