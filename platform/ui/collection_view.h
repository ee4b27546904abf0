#pragma once
// UICollectionView with a flow layout, real data-source and delegate calls and cell reuse, on
// the same rules as the table view: a load asks for sections, then item counts, then each item's
// size, then cellForItem and willDisplay for each visible item in order. Items flow in rows
// (vertical scrolling): left to right with the interitem spacing, a new row when the next item
// does not fit, rows apart by the line spacing, inside the section insets. Main thread only.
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
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"

namespace ui {

class CollectionView;

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSections(CollectionView&) { return 1; }
  virtual int numberOfItems(CollectionView& collectionView, int section) = 0;
  virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& collectionView, const IndexPath& indexPath) = 0;
};

// Delegate and flow-layout delegate in one, as screens implement them together.
class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  // Nothing: the layout's itemSize.
  virtual std::optional<Size> sizeForItem(CollectionView&, const IndexPath&) { return std::nullopt; }
  virtual void willDisplay(CollectionView&, CollectionViewCell&, const IndexPath&) {}
  virtual void didSelectItem(CollectionView&, const IndexPath&) {}
  virtual void didDeselectItem(CollectionView&, const IndexPath&) {}
};

struct FlowLayout {
  enum class ScrollDirection { Vertical, Horizontal };
  Size itemSize{50, 50};
  CGFloat minimumInteritemSpacing = 10;
  CGFloat minimumLineSpacing = 10;
  EdgeInsets sectionInset;
  ScrollDirection scrollDirection = ScrollDirection::Vertical;
  int invalidationCount = 0;
};

class CollectionView : public ScrollView {
 public:
  using CellBuilder = std::function<std::shared_ptr<CollectionViewCell>()>;

  CollectionView() = default;
  explicit CollectionView(const Rect& frame) : ScrollView(frame) {}
  std::string className() const override { return "UICollectionView"; }

  std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<CollectionViewDataSource> d) { dataSource_ = std::move(d); }
  std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<CollectionViewDelegate> d);

  FlowLayout layout;
  // Recomputes the item frames on the next pass (reloading keeps the cells' data).
  void invalidateLayout();
  bool allowsSelection = true;

  void registerCell(const std::string& reuseIdentifier, CellBuilder builder);
  void registerNib(const std::shared_ptr<Nib>& nib, const std::string& reuseIdentifier) {
    if (!nib) return;
    registerCell(reuseIdentifier, [nib] { return std::dynamic_pointer_cast<CollectionViewCell>(nib->instantiate()); });
  }
  std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath& indexPath);

  void reloadData();
  bool hasLoaded() const { return loaded_; }
  int numberOfSections() const { return static_cast<int>(counts_.size()); }
  int numberOfItems(int section) const;

  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
  std::vector<IndexPath> indexPathsForVisibleItems() const;
  std::shared_ptr<CollectionViewCell> cellForItem(const IndexPath& indexPath) const;
  Rect frameForItem(const IndexPath& indexPath) const;

  void selectItem(std::optional<IndexPath> indexPath, bool animated = false);
  std::vector<IndexPath> indexPathsForSelectedItems() const { return selected_; }
  // The user taps an item: scrolled into view, then didSelectItem.
  bool tapItem(const IndexPath& indexPath);

  void setContentOffset(Point offset, bool animated = false) override;
  void layoutSubviews() override;
  size_t pooledCellCount(const std::string& reuseIdentifier) const;

 private:
  void computeLayout();
  void updateVisibleCells();
  bool valid(const IndexPath& ip) const;

  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> delegate_;
  CellReusePool<CollectionViewCell> cells_;
  std::vector<int> counts_;
  std::map<IndexPath, Rect> frames_;
  std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
  std::vector<IndexPath> selected_;
  bool loaded_ = false;
  bool updating_ = false;
};

}  // namespace ui
