/*
 * Runs a row's entrance animation. The cell is made transparent and shifted 20 points in the given
 * direction, then animated back to full opacity and no shift after a delay of row × 0.05 s.
 */
#include "foundation-kit/table_view_cell_extensions.h"

namespace lumora {

void animateAppearance(ui::TableViewCell& cell, AnimationDirection direction, ui::IndexPath indexPath,
                       double duration) {
  constexpr double kOffset = 20;
  constexpr double kRowDelay = 0.05;
  double tx = 0, ty = 0;
  switch (direction) {
    case AnimationDirection::top: ty = -kOffset; break;
    case AnimationDirection::bottom: ty = kOffset; break;
    case AnimationDirection::left: tx = -kOffset; break;
    case AnimationDirection::right: tx = kOffset; break;
  }
  cell.setAlpha(0);
  cell.setTransform(ui::AffineTransform::translation(tx, ty));
  // Row 4 starts after 0.2 s; the section is ignored, so rows with the same index in different
  // sections start together. The block captures the cell by reference, so the cell must outlive
  // the animation.
  ui::View::animate(duration, indexPath.row * kRowDelay, ui::AnimationOption::kNone, [&cell] {
    cell.setAlpha(1);
    cell.setTransform(ui::AffineTransform::identity());
  });
}

}  // namespace lumora
