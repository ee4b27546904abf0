/*
 * Lays items out as a flow: rows filled left to right until the next item would pass the right
 * inset, rows stacked down with section insets and line spacing, and the frames kept by index
 * path. reloadData reads the counts from the data source and pools the shown cells; after that,
 * updateVisibleCells gives every item whose frame meets the viewport a cell through the shared
 * reuse pass. Scrolling, layout passes and layout invalidation all recompute through these two
 * steps, but only once loaded_ is set; before then, layoutSubviews and tapItem trigger the first
 * reload.
 */
#include "platform/ui/collection_view.h"

#include <algorithm>

namespace ui {

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> d) {
  delegate_ = d;
  setScrollDelegate(std::move(d));
}

void CollectionView::registerCell(const std::string& id, CellBuilder builder) { cells_.registerCell(id, std::move(builder)); }

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& id, const IndexPath&) {
  return cells_.dequeue(id);
}

int CollectionView::numberOfItems(int section) const {
  // Any section outside the loaded counts, including before the first reload, has zero items.
  if (section < 0 || section >= numberOfSections()) return 0;
  return counts_[static_cast<size_t>(section)];
}

bool CollectionView::valid(const IndexPath& ip) const {
  return ip.section >= 0 && ip.section < numberOfSections() && ip.row >= 0 && ip.row < numberOfItems(ip.section);
}

void CollectionView::invalidateLayout() {
  ++layout.invalidationCount;
  setNeedsLayout();
  // Before the first reload only the layout pass is requested; frames are built when the data is
  // loaded.
  if (loaded_) {
    computeLayout();
    updateVisibleCells();
  }
}

void CollectionView::computeLayout() {
  frames_.clear();
  auto d = delegate();
  CGFloat width = bounds().width();
  CGFloat y = 0;
  for (int s = 0; s < numberOfSections(); ++s) {
    const EdgeInsets& in = layout.sectionInset;
    y += in.top;
    CGFloat x = in.left, rowHeight = 0;
    bool rowEmpty = true;
    for (int i = 0; i < numberOfItems(s); ++i) {
      IndexPath ip{s, i};
      Size size = layout.itemSize;
      if (d)
        if (auto custom = d->sizeForItem(*this, ip)) size = *custom;
      // Example: width 320, no insets, 100-point items and spacing 10 place items at x 0, 110 and
      // 220, and the fourth wraps; an item wider than the row still goes alone on its own row; the
      // tiny epsilon lets an exact fit stay on the row.
      if (!rowEmpty && x + layout.minimumInteritemSpacing + size.width > width - in.right + 1e-9) {
        y += rowHeight + layout.minimumLineSpacing;
        x = in.left;
        rowHeight = 0;
        rowEmpty = true;
      }
      if (!rowEmpty) x += layout.minimumInteritemSpacing;
      frames_[ip] = Rect(x, y, size.width, size.height);
      x += size.width;
      rowHeight = std::max(rowHeight, size.height);
      rowEmpty = false;
    }
    y += rowHeight + in.bottom;
  }
  // Content height is the last section's bottom inset below its tallest row; the width is always
  // the view's own, so nothing scrolls sideways.
  setContentSize({width, y});
}

void CollectionView::reloadData() {
  loaded_ = true;
  auto ds = dataSource();
  for (auto& [ip, cell] : visible_) {
    // Cells are deselected and pooled before the map is cleared, so the next pass can hand them
    // out again.
    cell->removeFromSuperview();
    cell->setSelected(false);
    cells_.enqueue(cell);
  }
  visible_.clear();
  selected_.clear();
  counts_.clear();
  if (ds) {
    // Negative section and item counts from the data source are read as zero.
    int sections = std::max(0, ds->numberOfSections(*this));
    for (int s = 0; s < sections; ++s) counts_.push_back(std::max(0, ds->numberOfItems(*this, s)));
  }
  computeLayout();
  updateVisibleCells();
}

void CollectionView::updateVisibleCells() {
  // A call made while a pass runs, such as a scroll from within cellForItem or willDisplay,
  // returns at once instead of nesting.
  if (updating_) return;
  updating_ = true;
  auto ds = dataSource();
  // Before the view has a height, the reference screen height is used so the first items still get
  // cells; the width is at least 1 so the viewport is never empty.
  CGFloat h = bounds().height() > 0 ? bounds().height() : kReferenceScreenHeight;
  Rect viewport(contentOffset(), Size{std::max<CGFloat>(bounds().width(), 1), h});
  std::vector<std::pair<IndexPath, Rect>> wanted;
  for (auto& [ip, f] : frames_)
    if (f.minY() < viewport.maxY() && f.maxY() > viewport.minY() && f.minX() < viewport.maxX() &&
        f.maxX() > viewport.minX())
      wanted.push_back({ip, f});
  ui::updateVisibleCells<CollectionViewCell>(
      *this, visible_, wanted, selected_,
      [&](const IndexPath& ip) { return ds ? ds->cellForItem(*this, ip) : nullptr; },
      [this](const std::shared_ptr<CollectionViewCell>& cell, const IndexPath&) {
        // Departing cells leave the view before pooling, so a reused cell is never shown twice.
        cell->removeFromSuperview();
        cells_.enqueue(cell);
      },
      [this](CollectionViewCell& cell, const IndexPath& ip) {
        if (auto d = delegate()) d->willDisplay(*this, cell, ip);
      });
  updating_ = false;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
  std::vector<std::shared_ptr<CollectionViewCell>> out;
  for (auto& [ip, c] : visible_) out.push_back(c);
  return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
  std::vector<IndexPath> out;
  for (auto& [ip, c] : visible_) out.push_back(ip);
  return out;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(const IndexPath& ip) const {
  auto it = visible_.find(ip);
  return it == visible_.end() ? nullptr : it->second;
}

Rect CollectionView::frameForItem(const IndexPath& ip) const {
  auto it = frames_.find(ip);
  return it == frames_.end() ? Rect() : it->second;
}

void CollectionView::selectItem(std::optional<IndexPath> ip, bool) {
  for (auto& s : selected_)
    if (auto c = cellForItem(s)) c->setSelected(false);
  selected_.clear();
  // At most one item stays selected; a null or invalid path only clears the selection.
  if (!ip || !valid(*ip)) return;
  selected_.push_back(*ip);
  if (auto c = cellForItem(*ip)) c->setSelected(true);
}

bool CollectionView::tapItem(const IndexPath& ip) {
  if (!loaded_) reloadData();
  if (!allowsSelection || !valid(ip)) return false;
  // An item without a cell is scrolled to the top of the view, which gives it one through
  // setContentOffset.
  if (!cellForItem(ip)) {
    Rect f = frameForItem(ip);
    setContentOffset({contentOffset().x, std::max<CGFloat>(0, f.minY())});
  }
  auto d = delegate();
  auto previous = selected_;
  selectItem(ip);
  // Deselection is reported after the new selection is set; tapping the selected item again sends
  // only didSelectItem.
  for (auto& p : previous)
    if (p != ip && d) d->didDeselectItem(*this, p);
  if (d) d->didSelectItem(*this, ip);
  return true;
}

void CollectionView::setContentOffset(Point offset, bool animated) {
  ScrollView::setContentOffset(offset, animated);
  if (loaded_) updateVisibleCells();
}

void CollectionView::layoutSubviews() {
  if (!loaded_) {
    reloadData();
    return;
  }
  computeLayout();
  updateVisibleCells();
}

size_t CollectionView::pooledCellCount(const std::string& id) const { return cells_.count(id); }

}  // namespace ui
