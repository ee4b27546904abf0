#pragma once
#include <memory>
#include <vector>

#include "platform/ui/view.h"

namespace ui {

// UIStackView, as far as screens use it: arranged subviews laid along an axis.
class StackView : public View {
 public:
  enum class Axis { Horizontal, Vertical };
  enum class Distribution { Fill, FillEqually, FillProportionally, EqualSpacing, EqualCentering };
  enum class Alignment { Fill, Leading, Top, FirstBaseline, Center, Trailing, Bottom, LastBaseline };

  using View::View;
  std::string className() const override { return "UIStackView"; }

  Axis axis = Axis::Horizontal;
  Distribution distribution = Distribution::Fill;
  Alignment alignment = Alignment::Fill;
  CGFloat spacing = 0;

  const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return arranged_; }
  void addArrangedSubview(const std::shared_ptr<View>& view);
  void insertArrangedSubview(const std::shared_ptr<View>& view, size_t index);
  // Stays a subview, as on the platform.
  void removeArrangedSubview(const std::shared_ptr<View>& view);

  // Visible arranged views placed along the axis; FillEqually shares the length, the others keep
  // each view's own length.
  void layoutSubviews() override;
  void willRemoveSubview(View& subview) override;
  // A hidden arranged view takes no room: the others close up, as on the platform.
  void subviewVisibilityChanged(View& subview) override;

 private:
  std::vector<std::shared_ptr<View>> arranged_;
};

}  // namespace ui
