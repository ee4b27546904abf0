#include <cmath>
#include <memory>

#include "platform/ui/collection_view.h"
#include "platform/ui/control.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/slider.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view.h"

namespace ui {
namespace {

// The nearest tap recogniser wins: the hit view's first, then its ancestors'. Over a control only
// the control's own recognisers take part, as the platform lets controls keep their taps.
std::shared_ptr<GestureRecognizer> winningTap(const std::shared_ptr<View>& hit) {
  bool overControl = std::dynamic_pointer_cast<Control>(hit) != nullptr;
  for (auto v = hit; v; v = v->superview()) {
    for (auto& r : v->gestureRecognizers())
      if (r->isEnabled && std::dynamic_pointer_cast<TapGestureRecognizer>(r)) return r;
    if (overControl) break;
  }
  return nullptr;
}

// A tap that reaches a cell selects its row or item.
bool selectCell(const std::shared_ptr<View>& hit) {
  for (auto v = hit; v; v = v->superview()) {
    auto cell = std::dynamic_pointer_cast<ListCell>(v);
    if (!cell) continue;
    auto list = cell->superview();
    auto tableCell = std::dynamic_pointer_cast<TableViewCell>(cell);
    if (auto table = std::dynamic_pointer_cast<TableView>(list); table && tableCell) {
      if (auto ip = table->indexPath(*tableCell)) return table->tapRow(*ip);
    }
    if (auto collection = std::dynamic_pointer_cast<CollectionView>(list)) {
      for (auto& ip : collection->indexPathsForVisibleItems())
        if (collection->cellForItem(ip) == cell) return collection->tapItem(ip);
    }
    return false;
  }
  return false;
}

}  // namespace

std::shared_ptr<View> tap(const std::shared_ptr<View>& root, Point p) {
  if (!root) return nullptr;
  auto hit = root->hitTest(p);
  if (!hit) return nullptr;
  bool cancelled = false;
  if (auto r = winningTap(hit)) {
    auto rv = r->view();
    r->fire(rv->convertFrom(p, root.get()));
    cancelled = r->cancelsTouchesInView;
  }
  Touch touch{hit, p, p, 1};
  if (auto control = std::dynamic_pointer_cast<Control>(hit)) {
    if (!cancelled) control->handleTap();
    return hit;
  }
  hit->touchesBegan({touch});
  if (cancelled) {
    hit->touchesCancelled({touch});
    return hit;
  }
  hit->touchesEnded({touch});
  selectCell(hit);
  return hit;
}

std::shared_ptr<View> tap(const std::shared_ptr<View>& view) {
  if (!view) return nullptr;
  auto root = view->rootView();
  Rect b = view->bounds();
  return tap(root, view->convert(Point{b.midX(), b.midY()}, nullptr));
}

std::shared_ptr<View> drag(const std::shared_ptr<View>& root, Point from, Point to, int steps, Point velocity) {
  if (!root) return nullptr;
  auto hit = root->hitTest(from);
  if (!hit) return nullptr;
  if (steps < 1) steps = 1;
  bool overControl = std::dynamic_pointer_cast<Control>(hit) != nullptr;
  // A slider keeps drags that start on it; other controls let a scroll view above them scroll.
  bool overSlider = std::dynamic_pointer_cast<Slider>(hit) != nullptr;
  Point move{to.x - from.x, to.y - from.y};
  bool mostlyHorizontal = std::fabs(move.x) > std::fabs(move.y);
  for (auto v = hit; v; v = v->superview()) {
    if (!overControl || v == hit) {
      for (auto& r : v->gestureRecognizers()) {
        auto pan = std::dynamic_pointer_cast<PanGestureRecognizer>(r);
        if (!pan || !pan->isEnabled) continue;
        pan->drag(v->convertFrom(from, root.get()), v->convertFrom(to, root.get()), steps);
        return hit;
      }
    }
    if (overSlider) continue;
    // The nearest scroll view that can move along the drag takes it, so nested lists work.
    if (auto scroll = std::dynamic_pointer_cast<ScrollView>(v); scroll && scroll->isScrollEnabled &&
        (mostlyHorizontal ? scroll->canScrollHorizontally() : scroll->canScrollVertically())) {
      scroll->drag(move, steps, velocity);
      return hit;
    }
  }
  Touch touch{hit, from, from, 1};
  hit->touchesBegan({touch});
  for (int i = 1; i <= steps; ++i) {
    double f = static_cast<double>(i) / steps;
    touch.previousLocationInRoot = touch.locationInRoot;
    touch.locationInRoot = {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f};
    hit->touchesMoved({touch});
  }
  hit->touchesEnded({touch});
  return hit;
}

}  // namespace ui
