/*
 * Stores the progress clamped to 0…1; NaN, which clamp would pass through, becomes 0.
 */
#include "platform/ui/progress_view.h"

#include <algorithm>
#include <cmath>

namespace ui {

void ProgressView::setProgress(float progress, bool) {
  if (std::isnan(progress)) progress = 0;
  progress_ = std::clamp(progress, 0.0f, 1.0f);
}

}  // namespace ui
