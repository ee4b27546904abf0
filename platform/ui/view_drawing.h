#pragma once
// UIView.drawHierarchy(in:afterScreenUpdates:): paints a view tree into the current drawing
// context, as far as this model shows views: background colours, image views' pictures, labels'
// text (as the text measurer's boxes), each subview at its frame, hidden views and views with
// alpha 0 skipped, alpha multiplied down the tree. Main thread only.
#include "platform/ui/geometry.h"

namespace ui {

class View;

// The view's bounds are mapped onto `rect` of the current context. Returns false when there is
// no current context.
bool drawHierarchy(View& view, const Rect& rect, bool afterScreenUpdates = true);

}  // namespace ui
