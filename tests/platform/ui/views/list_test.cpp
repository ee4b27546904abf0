/*
 * Exercises a table view and a collection view through fake data sources and delegates that record
 * every callback. ListScreen logs each data-source and delegate call in order, and the ListTest
 * fixture registers a cell factory that counts fresh cells. The fixture also wires one ListScreen
 * in as both data source and delegate before each test. The tests then drive layout, reloads,
 * scrolling and taps, and compare the log, the cell counters and the reuse pool.
 */
#include <gtest/gtest.h>

#include "platform/testing/task_environment.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/table_view.h"

namespace ui {
namespace {

// Counts prepareForReuse calls and clears the text, so a test can tell a recycled cell from a new
// one and see that cellForRow filled it again.
struct RowCell : TableViewCell {
  int reused = 0;
  std::string shown;
  void prepareForReuse() override {
    ++reused;
    shown.clear();
  }
};

// A screen serving `rows` rows of 100 points and logging every call.
struct ListScreen : TableViewDataSource, TableViewDelegate {
  int sections = 1;
  int rows = 20;
  // Incremented by the factory registered in SetUp, not by ListScreen, so it counts only cells
  // built from scratch.
  int cellsMade = 0;
  std::vector<std::string> log;
  int numberOfSections(TableView&) override {
    log.push_back("sections");
    return sections;
  }
  int numberOfRows(TableView&, int section) override {
    log.push_back("rows " + std::to_string(section));
    return rows;
  }
  // Every row is 100 points, so the 300-point table shows exactly rows 0 to 2 and 20 rows give
  // 2000 points of content.
  std::optional<CGFloat> heightForRow(TableView&, const IndexPath&) override { return 100; }
  // The cast assumes the "RowCell" factory builds RowCell objects, which both registrations in
  // this file do.
  std::shared_ptr<TableViewCell> cellForRow(TableView& table, const IndexPath& ip) override {
    log.push_back("cell " + std::to_string(ip.row));
    auto cell = std::static_pointer_cast<RowCell>(table.dequeueReusableCell("RowCell", ip));
    cell->shown = "row " + std::to_string(ip.row);
    return cell;
  }
  void willDisplay(TableView&, TableViewCell&, const IndexPath& ip) override {
    log.push_back("display " + std::to_string(ip.row));
  }
  // Returning the path unchanged lets the tapped row go on to be selected.
  std::optional<IndexPath> willSelectRow(TableView&, const IndexPath& ip) override {
    log.push_back("willSelect " + std::to_string(ip.row));
    return ip;
  }
  void didDeselectRow(TableView&, const IndexPath& ip) override { log.push_back("deselect " + std::to_string(ip.row)); }
  void didSelectRow(TableView&, const IndexPath& ip) override { log.push_back("select " + std::to_string(ip.row)); }
};

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Dequeueing calls this factory only when the pool for "RowCell" is empty, so cellsMade stays
    // flat while cells are reused.
    table->registerCell("RowCell", [this] {
      ++screen->cellsMade;
      return std::make_shared<RowCell>();
    });
    table->setDataSource(screen);
    table->setDelegate(screen);
  }
  ::testing::TaskEnvironment env;
  std::shared_ptr<ListScreen> screen = std::make_shared<ListScreen>();
  // The 390 by 300 frame holds three 100-point rows with no partial row.
  std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect(0, 0, 390, 300));
};

TEST_F(ListTest, LoadAsksInThePlatformOrderAndOnlyForVisibleRows) {
  table->layoutIfNeeded();  // the first pass loads
  EXPECT_EQ(screen->log, (std::vector<std::string>{"sections", "rows 0", "cell 0", "display 0", "cell 1",
                                                   "display 1", "cell 2", "display 2"}));
  // 20 rows of 100 points each.
  EXPECT_EQ(table->contentSize().height, 2000);
  EXPECT_EQ(table->visibleCells().size(), 3u);
  // Row 1 sits directly below row 0 and spans the full width.
  EXPECT_EQ(table->cellForRow({0, 1})->frame(), Rect(0, 100, 390, 100));

  // reloadData asks the data source again and reuses the cells it had.
  screen->log.clear();
  screen->rows = 2;
  table->reloadData();
  EXPECT_EQ(screen->log.front(), "sections");
  EXPECT_EQ(table->visibleCells().size(), 2u);
  // Shrinking to two rows builds no new cells; the third cell goes to the pool instead.
  EXPECT_EQ(screen->cellsMade, 3);
  EXPECT_EQ(table->pooledCellCount("RowCell"), 1u);
}

TEST_F(ListTest, ScrollingReusesCellsAfterPrepareForReuse) {
  table->reloadData();
  // At offset 1000 the 300-point window covers y 1000 to 1300, which is rows 10 to 12.
  table->setContentOffset({0, 1000});
  auto visible = table->indexPathsForVisibleRows();
  EXPECT_EQ(visible, (std::vector<IndexPath>{{0, 10}, {0, 11}, {0, 12}}));
  EXPECT_EQ(screen->cellsMade, 3);  // rows 10-12 took the cells of rows 0-2
  auto cell = std::static_pointer_cast<RowCell>(table->cellForRow({0, 11}));
  EXPECT_EQ(cell->reused, 1);
  EXPECT_EQ(cell->shown, "row 11");
  EXPECT_EQ(cell->superview(), table);
  // An identifier that was never registered yields null instead of a cell.
  EXPECT_EQ(table->dequeueReusableCell("Unknown"), nullptr);
}

TEST_F(ListTest, NoHeightUsesTheReferenceScreenHeight) {
  auto unsized = std::make_shared<TableView>();
  unsized->registerCell("RowCell", [] { return std::make_shared<RowCell>(); });
  unsized->setDataSource(screen);
  unsized->setDelegate(screen);
  unsized->reloadData();
  EXPECT_EQ(unsized->visibleCells().size(), 9u);  // ceil(844 / 100)
}

TEST_F(ListTest, TappingRowsCallsTheDelegateInOrder) {
  table->reloadData();
  screen->log.clear();
  EXPECT_TRUE(table->tapRow({0, 1}));
  EXPECT_TRUE(table->tapRow({0, 15}));  // off screen: scrolled into view first
  EXPECT_EQ(screen->log.back(), "select 15");
  // Selecting row 15 first deselects row 1, which was selected earlier.
  EXPECT_NE(std::find(screen->log.begin(), screen->log.end(), "deselect 1"), screen->log.end());
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 15}));
  EXPECT_TRUE(table->cellForRow({0, 15})->isSelected());

  // From code: no delegate calls.
  screen->log.clear();
  table->selectRow(IndexPath{0, 16});
  EXPECT_TRUE(screen->log.empty());
  table->allowsSelection = false;
  EXPECT_FALSE(table->tapRow({0, 16}));
  // Only one section exists, so section 3 has no row to tap.
  EXPECT_FALSE(table->tapRow({3, 0}));
}

TEST_F(ListTest, ATapOnACellSelectsItsRowUnlessARecogniserCancelsIt) {
  auto root = std::make_shared<View>(Rect(0, 0, 390, 844));
  root->addSubview(table);
  table->reloadData();
  screen->log.clear();
  // The table sits at the root's origin, so y 150 falls in row 1 (100 to 200).
  tap(root, {100, 150});
  EXPECT_EQ(screen->log.back(), "select 1");

  auto swallow = std::make_shared<TapGestureRecognizer>();
  root->addGestureRecognizer(swallow);
  screen->log.clear();
  // With cancelsTouchesInView left at its default, the root's recogniser takes the tap and the row
  // is not selected.
  tap(root, {100, 250});
  EXPECT_TRUE(screen->log.empty());
  swallow->cancelsTouchesInView = false;
  tap(root, {100, 250});
  EXPECT_EQ(screen->log.back(), "select 2");
}

struct Grid : CollectionViewDataSource, CollectionViewDelegate {
  int items = 10;
  std::vector<int> selected;
  int numberOfItems(CollectionView&, int) override { return items; }
  std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv, const IndexPath& ip) override {
    return cv.dequeueReusableCell("Cell", ip);
  }
  void didSelectItem(CollectionView&, const IndexPath& ip) override { selected.push_back(ip.item()); }
};

TEST(CollectionViewTest, FlowLayoutWrapsRowsAndReusesCells) {
  ::testing::TaskEnvironment env;
  auto grid = std::make_shared<Grid>();
  auto cv = std::make_shared<CollectionView>(Rect(0, 0, 390, 200));
  cv->registerCell("Cell", [] { return std::make_shared<CollectionViewCell>(); });
  cv->setDataSource(grid);
  cv->setDelegate(grid);
  // With insets of 10 on the left and right, 120-point items and 5-point gaps, three items fit
  // across the 390-point width.
  cv->layout.itemSize = {120, 90};
  cv->layout.minimumInteritemSpacing = 5;
  cv->layout.minimumLineSpacing = 10;
  cv->layout.sectionInset = {0, 10, 0, 10};
  cv->reloadData();
  // 10 + 120 + 5 + 120 + 5 + 120 + 10 = 390 fits three in a row; a fourth wraps.
  EXPECT_EQ(cv->frameForItem({0, 2}), Rect(260, 0, 120, 90));
  EXPECT_EQ(cv->frameForItem({0, 3}), Rect(10, 100, 120, 90));
  // Ten items at three per row make four rows: 4 × 90 + 3 × 10 = 390.
  EXPECT_EQ(cv->contentSize().height, 390);
  // In the 200-point view, rows at y 0 and y 100 show; the row at y 200 starts at the bottom edge,
  // so 6 items are visible.
  EXPECT_EQ(cv->visibleCells().size(), 6u);
  cv->layout.minimumInteritemSpacing = 6;
  cv->invalidateLayout();
  // With 6-point gaps the row needs 10 + 120 + 6 + 120 + 6 + 120 + 10 = 392, which is more than
  // 390, so item 2 wraps to the second row.
  EXPECT_EQ(cv->frameForItem({0, 2}), Rect(10, 100, 120, 90));
  EXPECT_TRUE(cv->tapItem({0, 9}));
  EXPECT_EQ(grid->selected, std::vector<int>{9});
  EXPECT_GT(cv->pooledCellCount("Cell"), 0u);
}

}  // namespace
}  // namespace ui
