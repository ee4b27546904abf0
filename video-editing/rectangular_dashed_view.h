#pragma once
// A plain view that draws a dashed outline along its bounds, square or rounded. Its settings are
// designer-set; each layout pass replaces the outline layer. Main thread.
#include <memory>
#include <string>

#include "platform/ui/color.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"

namespace lumora {

class RectangularDashedView : public ui::View {
 public:
  using ui::View::View;
  std::string className() const override { return "RectangularDashedView"; }

  double corner_Radius() const { return cornerRadius_; }
  // Rounds the view's layer at once; it clips exactly when the radius is above 0.
  void setCorner_Radius(double radius);

  double dashWidth = 0;
  ui::Color dashColor = ui::Color::clear();
  double dashLength = 0;
  double betweenDashesSpace = 0;

  std::shared_ptr<ui::ShapeLayer> dashBorder() const { return dashBorder_; }

  void layoutSubviews() override;

 private:
  double cornerRadius_ = 0;
  std::shared_ptr<ui::ShapeLayer> dashBorder_;
};

}  // namespace lumora
