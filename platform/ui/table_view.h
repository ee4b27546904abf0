#pragma once
// UITableView with real data-source and delegate calls and cell reuse. A (re)load asks the data
// source for the section count, then each section's row count, then the delegate for every row's
// height, then cellForRow for each visible row (top to bottom) followed by willDisplay for that
// cell. Visible rows are those inside the view's height (the reference screen height, 844 points,
// while the view has no height). Cells leaving the visible rows go to the reuse pool of their
// identifier; dequeue hands them out again after prepareForReuse, else makes one with the
// registered builder. The first layout pass loads the data when reloadData was never called.
// Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/cell_reuse.h"
#include "platform/ui/index_path.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/table_view_cell.h"

namespace ui {

class TableView;

inline constexpr CGFloat kReferenceScreenHeight = 844;
inline constexpr CGFloat kAutomaticDimension = -1;

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSections(TableView&) { return 1; }
  virtual int numberOfRows(TableView& tableView, int section) = 0;
  virtual std::shared_ptr<TableViewCell> cellForRow(TableView& tableView, const IndexPath& indexPath) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
 public:
  // Nothing: the table's rowHeight.
  virtual std::optional<CGFloat> heightForRow(TableView&, const IndexPath&) { return std::nullopt; }
  virtual void willDisplay(TableView&, TableViewCell&, const IndexPath&) {}
  virtual void didEndDisplaying(TableView&, TableViewCell&, const IndexPath&) {}
  // Nothing: the row is not selected. The default keeps the row.
  virtual std::optional<IndexPath> willSelectRow(TableView&, const IndexPath& indexPath) { return indexPath; }
  virtual void didSelectRow(TableView&, const IndexPath&) {}
  virtual void didDeselectRow(TableView&, const IndexPath&) {}
};

class TableView : public ScrollView {
 public:
  enum class Style { Plain, Grouped, InsetGrouped };
  enum class ScrollPosition { None, Top, Middle, Bottom };
  using CellBuilder = std::function<std::shared_ptr<TableViewCell>()>;

  TableView() = default;
  explicit TableView(const Rect& frame, Style style = Style::Plain) : ScrollView(frame), style_(style) {}
  std::string className() const override { return "UITableView"; }
  Style style() const { return style_; }

  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<TableViewDataSource> d) { dataSource_ = std::move(d); }
  std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TableViewDelegate> d);

  CGFloat rowHeight = 44;
  CGFloat estimatedRowHeight = 0;
  bool allowsSelection = true;
  bool allowsMultipleSelection = false;
  std::shared_ptr<View> tableHeaderView;
  std::shared_ptr<View> tableFooterView;
  std::shared_ptr<View> backgroundView;

  // Registration: a builder by class, or a nib (its top-level view must be a table cell).
  void registerCell(const std::string& reuseIdentifier, CellBuilder builder);
  void registerNib(const std::shared_ptr<Nib>& nib, const std::string& reuseIdentifier) {
    if (!nib) return;
    registerCell(reuseIdentifier, [nib] { return std::dynamic_pointer_cast<TableViewCell>(nib->instantiate()); });
  }
  // A pooled cell (after prepareForReuse) or a new one; null when nothing is registered under the id.
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath& indexPath);
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);

  void reloadData();
  bool hasLoaded() const { return loaded_; }
  int numberOfSections() const { return static_cast<int>(rowCounts_.size()); }
  int numberOfRows(int section) const;

  std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
  std::vector<IndexPath> indexPathsForVisibleRows() const;
  // The visible cell of a row (null when it is not visible).
  std::shared_ptr<TableViewCell> cellForRow(const IndexPath& indexPath) const;
  std::optional<IndexPath> indexPath(const TableViewCell& cell) const;
  Rect rectForRow(const IndexPath& indexPath) const;

  // From code: no delegate calls, as on the platform.
  void selectRow(std::optional<IndexPath> indexPath, bool animated = false, ScrollPosition position = ScrollPosition::None);
  void deselectRow(const IndexPath& indexPath, bool animated = false);
  std::optional<IndexPath> indexPathForSelectedRow() const;
  std::vector<IndexPath> indexPathsForSelectedRows() const { return selected_; }
  // The user taps a row (console and tests): it is scrolled into view, then willSelect, the
  // previous row's deselect, and didSelect, as the platform does. Returns whether it was selected.
  bool tapRow(const IndexPath& indexPath);

  void scrollToRow(const IndexPath& indexPath, ScrollPosition position, bool animated = false);
  void setContentOffset(Point offset, bool animated = false) override;
  void layoutSubviews() override;
  // Reuse-pool size of an identifier (tests).
  size_t pooledCellCount(const std::string& reuseIdentifier) const;

 private:
  CGFloat viewportHeight() const;
  bool validIndexPath(const IndexPath& ip) const;
  void updateVisibleCells();
  void enqueue(const std::shared_ptr<TableViewCell>& cell, const IndexPath& ip);

  Style style_ = Style::Plain;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  CellReusePool<TableViewCell> cells_;
  std::vector<int> rowCounts_;
  std::vector<std::vector<CGFloat>> heights_;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  std::vector<IndexPath> selected_;
  bool loaded_ = false;
  bool updating_ = false;
};

}  // namespace ui
