#pragma once
// The cell reuse that tables and collections share: builders registered under reuse identifiers,
// a pool per identifier of the cells that left the screen (handed out again, prepared for reuse,
// before a new one is built), and the pass that gives the rows on screen their cells. Main thread
// only.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/index_path.h"
#include "platform/ui/list_cell.h"

namespace ui {

template <typename Cell>
class CellReusePool {
 public:
  using Builder = std::function<std::shared_ptr<Cell>()>;

  void registerCell(const std::string& reuseIdentifier, Builder builder) {
    builders_[reuseIdentifier] = std::move(builder);
  }

  // A pooled cell (after prepareForReuse) or a new one; null when nothing is registered under the id.
  std::shared_ptr<Cell> dequeue(const std::string& reuseIdentifier) {
    auto& pool = pool_[reuseIdentifier];
    if (!pool.empty()) {
      auto cell = pool.back();
      pool.pop_back();
      ++cell->reuseCount_;
      cell->prepareForReuse();
      return cell;
    }
    auto it = builders_.find(reuseIdentifier);
    if (it == builders_.end() || !it->second) return nullptr;
    auto cell = it->second();
    if (cell) cell->setReuseIdentifier(reuseIdentifier);
    return cell;
  }

  // Keeps a cell that left the screen for its identifier; one without an identifier is dropped.
  void enqueue(const std::shared_ptr<Cell>& cell) {
    if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(cell);
  }

  size_t count(const std::string& reuseIdentifier) const {
    auto it = pool_.find(reuseIdentifier);
    return it == pool_.end() ? 0 : it->second.size();
  }

 private:
  std::map<std::string, Builder> builders_;
  std::map<std::string, std::vector<std::shared_ptr<Cell>>> pool_;
};

// One pass over the cells of `list`: the cells of rows no longer in `wanted` leave first (so new
// rows can reuse them), the staying ones take their row's frame (the list may have changed
// width), and each row new on screen gets a cell from `make` (none: it stays empty) with its
// frame and selection, joins the list and is announced to `shown`.
template <typename Cell>
void updateVisibleCells(View& list, std::map<IndexPath, std::shared_ptr<Cell>>& visible,
                        const std::vector<std::pair<IndexPath, Rect>>& wanted, const std::vector<IndexPath>& selected,
                        const std::function<std::shared_ptr<Cell>(const IndexPath&)>& make,
                        const std::function<void(const std::shared_ptr<Cell>&, const IndexPath&)>& leave,
                        const std::function<void(Cell&, const IndexPath&)>& shown) {
  for (auto it = visible.begin(); it != visible.end();) {
    const bool keep = std::any_of(wanted.begin(), wanted.end(), [&](const auto& w) { return w.first == it->first; });
    if (keep) {
      ++it;
      continue;
    }
    auto cell = it->second;
    auto ip = it->first;
    it = visible.erase(it);
    leave(cell, ip);
  }
  for (const auto& [ip, frame] : wanted) {
    if (auto it = visible.find(ip); it != visible.end()) {
      it->second->setFrame(frame);
      continue;
    }
    auto cell = make(ip);
    if (!cell) continue;
    cell->setFrame(frame);
    cell->setSelected(std::find(selected.begin(), selected.end(), ip) != selected.end());
    list.addSubview(cell);
    visible[ip] = cell;
    shown(*cell, ip);
  }
}

}  // namespace ui
