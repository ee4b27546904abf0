/*
 * Draws the dashed outline. Each layout pass drops the previous shape layer and adds a fresh one
 * sized to the current bounds, so the outline follows changes of size and radius.
 */
#include "video-editing/rectangular_dashed_view.h"

#include "foundation-kit/view_extensions.h"
#include "platform/ui/bezier_path.h"

namespace lumora {

void RectangularDashedView::setCorner_Radius(double radius) {
  cornerRadius_ = radius;
  layer()->setCornerRadius(radius);
  layer()->setMasksToBounds(radius > 0);
}

void RectangularDashedView::layoutSubviews() {
  ui::View::layoutSubviews();
  // Only one outline layer stays attached.
  if (dashBorder_) dashBorder_->removeFromSuperlayer();
  auto border = std::make_shared<ui::ShapeLayer>();
  border->lineWidth = dashWidth;
  border->strokeColor = dashColor;
  border->lineDashPattern = {dashLength, betweenDashesSpace};
  border->setFrame(bounds());
  border->fillColor = std::nullopt;
  const double radius = cornerRadius(*this);
  border->path = radius > 0 ? ui::BezierPath::roundedRect(bounds(), radius) : ui::BezierPath::rect(bounds());
  layer()->addSublayer(border);
  dashBorder_ = border;
}

}  // namespace lumora
