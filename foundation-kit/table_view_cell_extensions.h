#pragma once
// The entrance animation of table rows. Main thread only.
#include "platform/ui/index_path.h"
#include "platform/ui/table_view_cell.h"

namespace lumora {

enum class AnimationDirection { top, bottom, left, right };

// The cell starts transparent and 20 points off in the direction, and comes to rest over
// `duration`, each row 0.05 s later than the one before it.
void animateAppearance(ui::TableViewCell& cell, AnimationDirection direction, ui::IndexPath indexPath,
                       double duration);

}  // namespace lumora
