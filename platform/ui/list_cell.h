#pragma once
// The common part of table and collection cells: a content view for the cell's own views, a reuse
// identifier, selection state and the prepareForReuse hook that the list calls when it hands a
// cell out again. Main thread only.
#include <memory>
#include <string>

#include "platform/ui/view.h"

namespace ui {

class ListCell : public View {
 public:
  ListCell();
  explicit ListCell(const Rect& frame);

  // Joins the cell's subviews on first use (a view cannot add subviews while it is being made).
  const std::shared_ptr<View>& contentView();
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);

  // Called by the list right before a reused cell is handed out again.
  virtual void prepareForReuse() {}
  int reuseCount() const { return reuseCount_; }

 protected:
  void boundsSizeChanged() override;

 private:
  template <typename>
  friend class CellReusePool;
  std::shared_ptr<View> contentView_;
  std::string reuseIdentifier_;
  bool selected_ = false;
  bool highlighted_ = false;
  int reuseCount_ = 0;
};

}  // namespace ui
