/*
 * Turns the data source's counts and the delegate's heights into a row model (rowCounts_ and
 * heights_, rebuilt only by reloadData), then keeps the visible_ map of index path to cell matched
 * to the rows that overlap the viewport. updateVisibleCells walks the heights from the top to find
 * those rows and hands the matching to the shared updateVisibleCells helper, which gets new cells
 * through the data source's cellForRow and returns leaving ones through enqueue. Selection lives
 * in selected_ as index paths apart from any cell; visible cells only mirror it through
 * setSelected. Row queries give nothing until a load, which layoutSubviews and tapRow start when
 * reloadData was never called.
 */
#include "platform/ui/table_view.h"

#include <algorithm>

namespace ui {

// The same object becomes the scroll delegate too, so scroll callbacks and table callbacks reach
// one delegate.
void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d) {
  delegate_ = d;
  setScrollDelegate(std::move(d));
}

void TableView::registerCell(const std::string& reuseIdentifier, CellBuilder builder) {
  cells_.registerCell(reuseIdentifier, std::move(builder));
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier) {
  return cells_.dequeue(reuseIdentifier);
}

// The index path plays no part; this is the one-argument dequeue.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath&) {
  return dequeueReusableCell(reuseIdentifier);
}

int TableView::numberOfRows(int section) const {
  // Sections out of range, and every section before the first load, count 0 rows.
  if (section < 0 || section >= static_cast<int>(rowCounts_.size())) return 0;
  return rowCounts_[static_cast<size_t>(section)];
}

bool TableView::validIndexPath(const IndexPath& ip) const {
  return ip.section >= 0 && ip.section < numberOfSections() && ip.row >= 0 && ip.row < numberOfRows(ip.section);
}

CGFloat TableView::viewportHeight() const {
  CGFloat h = bounds().height();
  // A view with no height yet still shows the reference screen's worth of rows.
  return h > 0 ? h : kReferenceScreenHeight;
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell, const IndexPath& ip) {
  // Detached and unhighlighted before didEndDisplaying, and pooled last; selected_ keeps its entry
  // for the row.
  cell->removeFromSuperview();
  cell->setSelected(false);
  if (auto d = delegate()) d->didEndDisplaying(*this, *cell, ip);
  cells_.enqueue(cell);
}

void TableView::reloadData() {
  loaded_ = true;
  auto ds = dataSource();
  auto d = delegate();
  // Every cell on screen goes back to the pool; the rows are asked for again.
  auto old = std::move(visible_);
  // The old map is moved out first, so a didEndDisplaying callback that calls cellForRow finds no
  // visible cells.
  visible_.clear();
  for (auto& [ip, cell] : old) enqueue(cell, ip);
  // A reload drops every selection.
  selected_.clear();
  rowCounts_.clear();
  heights_.clear();
  if (ds) {
    // Negative counts from the data source are clamped to 0.
    int sections = std::max(0, ds->numberOfSections(*this));
    for (int s = 0; s < sections; ++s) rowCounts_.push_back(std::max(0, ds->numberOfRows(*this, s)));
  }
  CGFloat total = 0;
  for (int s = 0; s < numberOfSections(); ++s) {
    std::vector<CGFloat> hs;
    for (int r = 0; r < rowCounts_[static_cast<size_t>(s)]; ++r) {
      std::optional<CGFloat> h;
      if (d) h = d->heightForRow(*this, IndexPath{s, r});
      // Example: with rowHeight set to kAutomaticDimension and estimatedRowHeight 0, v is -1 and
      // becomes 44; any negative value takes this path.
      CGFloat v = h.value_or(rowHeight);
      // An automatic height is the estimate, or the table's row height.
      if (v < 0) v = estimatedRowHeight > 0 ? estimatedRowHeight : 44;
      hs.push_back(v);
      total += v;
    }
    heights_.push_back(std::move(hs));
  }
  // The content height is the sum of all row heights.
  setContentSize({bounds().width(), total});
  updateVisibleCells();
}

Rect TableView::rectForRow(const IndexPath& ip) const {
  if (!validIndexPath(ip)) return Rect();
  // A linear walk from the first row; with heights 44 and 60 in section 0, row (0, 1) gets y = 44.
  CGFloat y = 0;
  for (int s = 0; s < numberOfSections(); ++s)
    for (int r = 0; r < numberOfRows(s); ++r) {
      CGFloat h = heights_[static_cast<size_t>(s)][static_cast<size_t>(r)];
      if (s == ip.section && r == ip.row) return Rect(0, y, bounds().width(), h);
      y += h;
    }
  return Rect();
}

void TableView::updateVisibleCells() {
  // Callbacks made from here (cellForRow, willDisplay, didEndDisplaying) may scroll or lay out,
  // which re-enters this method; nested calls return at once.
  if (updating_) return;
  updating_ = true;
  auto ds = dataSource();
  CGFloat top = contentOffset().y, bottom = top + viewportHeight();
  std::vector<std::pair<IndexPath, Rect>> wanted;
  CGFloat y = 0;
  for (int s = 0; s < numberOfSections(); ++s)
    for (int r = 0; r < numberOfRows(s); ++r) {
      CGFloat h = heights_[static_cast<size_t>(s)][static_cast<size_t>(r)];
      // A row is wanted when [y, y + h) overlaps [top, bottom); zero-height rows never get a cell.
      // Example: offset 0, viewport 844, rows of 44: rows 0 to 19 are wanted, since row 19 starts
      // at 836, and row 20 at 880 is not.
      if (h > 0 && y < bottom && y + h > top) wanted.push_back({IndexPath{s, r}, Rect(0, y, bounds().width(), h)});
      y += h;
    }
  ui::updateVisibleCells<TableViewCell>(
      *this, visible_, wanted, selected_,
      [&](const IndexPath& ip) { return ds ? ds->cellForRow(*this, ip) : nullptr; },
      [this](const std::shared_ptr<TableViewCell>& cell, const IndexPath& ip) { enqueue(cell, ip); },
      [this](TableViewCell& cell, const IndexPath& ip) {
        if (auto d = delegate()) d->willDisplay(*this, cell, ip);
      });
  updating_ = false;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
  std::vector<std::shared_ptr<TableViewCell>> out;
  // Order follows the map's ordering of index paths, not screen order.
  for (auto& [ip, cell] : visible_) out.push_back(cell);
  return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> out;
  for (auto& [ip, cell] : visible_) out.push_back(ip);
  return out;
}

std::shared_ptr<TableViewCell> TableView::cellForRow(const IndexPath& ip) const {
  auto it = visible_.find(ip);
  return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPath(const TableViewCell& cell) const {
  // Compares addresses, so only a cell currently visible is found.
  for (auto& [ip, c] : visible_)
    if (c.get() == &cell) return ip;
  return std::nullopt;
}

void TableView::selectRow(std::optional<IndexPath> ip, bool, ScrollPosition position) {
  if (!ip) {
    for (auto& s : selected_)
      if (auto c = cellForRow(s)) c->setSelected(false);
    selected_.clear();
    return;
  }
  // An invalid path leaves the selection as it was.
  if (!validIndexPath(*ip)) return;
  if (!allowsMultipleSelection) {
    for (auto& s : selected_)
      if (auto c = cellForRow(s)) c->setSelected(false);
    selected_.clear();
  }
  // Duplicates are not added.
  if (std::find(selected_.begin(), selected_.end(), *ip) == selected_.end()) selected_.push_back(*ip);
  if (position != ScrollPosition::None) scrollToRow(*ip, position);
  // After the scroll, so a cell made by that scroll is highlighted too.
  if (auto c = cellForRow(*ip)) c->setSelected(true);
}

void TableView::deselectRow(const IndexPath& ip, bool) {
  // std::erase drops every equal entry.
  std::erase(selected_, ip);
  if (auto c = cellForRow(ip)) c->setSelected(false);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return std::nullopt;
  // The smallest index path, not the first one selected.
  return *std::min_element(selected_.begin(), selected_.end());
}

bool TableView::tapRow(const IndexPath& ip) {
  if (!loaded_) reloadData();
  if (!allowsSelection || !validIndexPath(ip)) return false;
  // Scrolling first makes the row's cell exist before the delegate is called.
  if (!cellForRow(ip)) scrollToRow(ip, ScrollPosition::Middle);
  auto d = delegate();
  std::optional<IndexPath> target = ip;
  // The delegate may return another row, or nothing to cancel the tap.
  if (d) target = d->willSelectRow(*this, ip);
  if (!target || !validIndexPath(*target)) return false;
  if (!allowsMultipleSelection) {
    // A copy, since deselectRow erases from selected_ during the loop.
    auto previous = selected_;
    for (auto& p : previous) {
      // The target is kept, so it gets no didDeselect.
      if (p == *target) continue;
      deselectRow(p);
      if (d) d->didDeselectRow(*this, p);
    }
  }
  selectRow(*target);
  if (d) d->didSelectRow(*this, *target);
  return true;
}

void TableView::scrollToRow(const IndexPath& ip, ScrollPosition position, bool animated) {
  if (!validIndexPath(ip)) return;
  Rect r = rectForRow(ip);
  // Rows are placed in the part the bars leave uncovered (between the adjusted insets).
  const EdgeInsets in = adjustedContentInset();
  // Example: viewport 844 with insets 100 and 34 gives vh 710; a row spanning 1000 to 1044 at
  // Middle gives y = 1022 - 355 = 667, then 567 after in.top is taken off.
  CGFloat vh = std::max<CGFloat>(0, viewportHeight() - in.top - in.bottom);
  CGFloat y = contentOffset().y + in.top;  // the top of the uncovered part, in content
  switch (position) {
    case ScrollPosition::Top: y = r.minY(); break;
    case ScrollPosition::Bottom: y = r.maxY() - vh; break;
    case ScrollPosition::Middle: y = r.midY() - vh / 2; break;
    case ScrollPosition::None:
      // None moves only when the row sticks out of the uncovered part, and only far enough to show
      // it.
      if (r.minY() < y) y = r.minY();
      else if (r.maxY() > y + vh) y = r.maxY() - vh;
      break;
  }
  y -= in.top;
  // The floor keeps content shorter than the view pinned at its top.
  CGFloat maxY = std::max<CGFloat>(-in.top, contentSize().height + in.bottom - viewportHeight());
  y = std::clamp<CGFloat>(y, -in.top, maxY);
  setContentOffset({contentOffset().x, y}, animated);
}

void TableView::setContentOffset(Point offset, bool animated) {
  ScrollView::setContentOffset(offset, animated);
  // Before the first load, scrolling asks the data source nothing.
  if (loaded_) updateVisibleCells();
}

void TableView::layoutSubviews() {
  if (!loaded_) {
    // reloadData already sizes the content and places the cells.
    reloadData();
    return;
  }
  // Only the width follows the bounds; the height stays the sum from the last load.
  setContentSize({bounds().width(), contentSize().height});
  updateVisibleCells();
}

size_t TableView::pooledCellCount(const std::string& id) const { return cells_.count(id); }

}  // namespace ui
