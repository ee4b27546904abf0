#pragma once
// IndexPath of lists: a section and a row (tables) or item (collections).
#include <compare>

namespace ui {

struct IndexPath {
  int section = 0;
  int row = 0;

  static constexpr IndexPath forRow(int row, int section) { return {section, row}; }
  static constexpr IndexPath forItem(int item, int section) { return {section, item}; }
  constexpr int item() const { return row; }

  auto operator<=>(const IndexPath&) const = default;
};

}  // namespace ui
