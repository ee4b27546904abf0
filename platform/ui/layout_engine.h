#pragma once
// The layout pass: it turns the active constraints of a view tree into frames. Supported are
// linear relations between the edges, centres, widths and heights of a view, its superview, its
// siblings and any other view of the same tree (multiplier and constant), constant widths and
// heights, and a view's safe-area layout guide. Inequalities hold by becoming equalities at their
// bound when the solution would break them. Constraints below the required priority are met
// when they fit the required ones (strongest first) and dropped otherwise. A view keeps its
// frame along an axis no constraint decides: first its size, then its position, outer views
// before inner ones. A required constraint that contradicts earlier ones is broken for the pass
// and one line per pass goes to the system log. A scroll view's edges, seen from inside it, are
// its content area: content pinned to them sets the content size. Main thread only.
#include <cstdint>

#include "platform/ui/geometry.h"

namespace ui {

class LayoutConstraint;
class View;

namespace layout {

// A constraint's constant, priority or activity changed: the views it ties need layout, and in
// a shown window the pass runs on the next main-queue turn unless layoutIfNeeded runs it first.
void constraintsChanged(const LayoutConstraint& constraint);
// A frame, a size or the hierarchy changed, so the next pass solves again.
void geometryChanged();
// `view` was marked as needing layout by a change no constraint tells of (a stack's arranged view
// shown or hidden): in a shown window the pass runs on the next main-queue turn.
void layoutRequested(View& view);
// Solves the constraints of `view`'s whole tree when anything changed since its last solve.
void updateConstraintsIfNeeded(View& view);
// Counts constraint changes; a pass repeats while code run by the pass changes constraints.
uint64_t constraintGeneration();

// The part of `view` not covered by the screen's unsafe areas (notch, home indicator) or by a
// shown navigation bar or tab bar of a container holding it, as insets from its edges.
EdgeInsets safeAreaInsets(const View& view);
// The part of `view` under the shown navigation and tab bars of containers holding it, as insets
// from its edges (what the bars hide; the screen's notch and home indicator left out).
EdgeInsets barInsets(const View& view);

}  // namespace layout
}  // namespace ui
