#pragma once
// The skeleton placeholder: a view marked skeletonable can show a placeholder over its content
// while that content loads, an animated gradient (a sheen that sweeps across the base colour) or
// one plain colour, cross-dissolved in and out. A view that is not marked shows nothing.
// Main thread only.
#include <memory>
#include <optional>

#include "platform/ui/color.h"
#include "platform/ui/view.h"

namespace components {

// The cross-dissolve the placeholder comes and goes with.
inline constexpr double kSkeletonTransitionDuration = 0.25;
// The default gradient's base colour (a light grey, like the component's default).
inline constexpr ui::Color kSkeletonDefaultColor = ui::Color(0.925, 0.941, 0.945, 1);

void setSkeletonable(ui::View& view, bool skeletonable);
bool isSkeletonable(const ui::View& view);

// The placeholder over `view`, kept above its subviews.
class SkeletonView : public ui::View {
 public:
  std::string className() const override { return "SkeletonView"; }
  bool animated = false;     // the sweeping gradient
  bool isGradient = false;   // gradient or plain colour
  ui::Color baseColor = kSkeletonDefaultColor;
};

// Nothing happens for a view that is not skeletonable; showing again replaces the placeholder.
void showAnimatedGradientSkeleton(ui::View& view, ui::Color baseColor = kSkeletonDefaultColor,
                                  double transition = kSkeletonTransitionDuration);
void showSkeleton(ui::View& view, ui::Color color, double transition = kSkeletonTransitionDuration);
// Starts the sweep of a shown gradient placeholder.
void startSkeletonAnimation(ui::View& view);
void hideSkeleton(ui::View& view, double transition = kSkeletonTransitionDuration);
bool isSkeletonActive(const ui::View& view);
std::shared_ptr<SkeletonView> skeletonOf(const ui::View& view);

}  // namespace components
