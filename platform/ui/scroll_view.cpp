#include "platform/ui/scroll_view.h"

#include <algorithm>

namespace ui {

void ScrollView::setContentOffset(Point offset, bool) {
  Rect b = bounds();
  if (b.origin == offset) return;
  setBounds(Rect(offset, b.size));
  if (auto d = scrollDelegate()) d->scrollViewDidScroll(*this);
}

}  // namespace ui
