/*
 * Builds the pieces the Main scenes share: root views, labels, three button styles, the native-ad
 * slot, and the stack that puts a slot over a list inside a scroll view. The slot and the stack
 * work together: the stack arranges the slot and the list, and the slot's own layout stretches
 * whatever it holds to its size.
 */
#include "resources/scenes/scene_kit.h"

#include <algorithm>
#include <utility>

#include "platform/ui/layout_constraint.h"
#include "platform/ui/screen.h"

namespace lumora::scenekit {

std::shared_ptr<ui::View> makeRootView(const ui::Color& background) {
  auto view = std::make_shared<ui::View>(ui::Screen::main().bounds());
  view->setBackgroundColor(background);
  return view;
}

std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, const std::string& outlet,
                                     std::optional<std::string> text, ui::TextAlignment alignment) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setOutletName(outlet);
  label->setText(std::move(text));
  label->setTextAlignment(alignment);
  // Zero is the multi-line setting the header promises.
  label->setNumberOfLines(0);
  return label;
}

ui::Color accent() { return ui::Color::named("AccentColor").value_or(ui::Color::systemBlue()); }

void styleFilled(ui::Button& button, const ui::Color& fill) {
  button.setBackgroundColor(fill);
  button.setTitleColor(ui::Color::white(), ui::ControlStates::kNormal);
  button.setTitleColor(ui::Color::white().withAlphaComponent(0.6), ui::ControlStates::kDisabled);
  // Rounds the ends of short buttons and caps the radius for tall ones: a 52-tall button gets 14,
  // a 20-tall one gets 10.
  button.layer()->setCornerRadius(std::min(14.0, button.bounds().size.height / 2));
}

void styleText(ui::Button& button, const ui::Color& colour) {
  button.setTitleColor(colour, ui::ControlStates::kNormal);
  button.setTitleColor(colour.withAlphaComponent(0.5), ui::ControlStates::kDisabled);
}

void styleOverPicture(ui::Button& button) {
  button.setBackgroundColor(ui::Color::black().withAlphaComponent(0.45));
  button.setTitleColor(ui::Color::white(), ui::ControlStates::kNormal);
  button.setTintColor(ui::Color::white());
  // Half the shorter side: a 56-point square becomes a circle of radius 28, and a 92×28 button a
  // pill of radius 14.
  button.layer()->setCornerRadius(std::min(button.bounds().size.width, button.bounds().size.height) / 2);
}

namespace {

class AdSlotView : public ui::View {
 public:
  using ui::View::View;
  void layoutSubviews() override {
    // Each layout pass gives every child the slot's full bounds, so a card added at any size is
    // resized to the slot.
    for (const auto& sub : subviews()) sub->setFrame(bounds());
  }
};

}  // namespace

std::shared_ptr<ui::View> makeAdSlot(const ui::Rect& frame) {
  auto slot = std::make_shared<AdSlotView>(frame);
  slot->setOutletName("native");
  slot->setHidden(true);
  return slot;
}

std::shared_ptr<ui::StackView> stackSlotOverList(const std::shared_ptr<ui::View>& slot,
                                                 const std::shared_ptr<ui::View>& list,
                                                 const std::shared_ptr<ui::ScrollView>& scroll, double top) {
  using A = ui::LayoutConstraint::Attribute;
  using R = ui::LayoutConstraint::Relation;
  const double width = scroll->bounds().size.width;
  // The starting height is slot plus 10-point spacing plus list; for the player that is 110 + 10 +
  // 0 = 120.
  auto stack = std::make_shared<ui::StackView>(
      ui::Rect{0, top, width, slot->frame().height() + 10 + list->frame().height()});
  stack->setOutletName("stack_list");
  stack->axis = ui::StackView::Axis::Vertical;
  stack->spacing = 10;
  stack->addArrangedSubview(slot);
  stack->addArrangedSubview(list);
  scroll->addSubview(stack);
  ui::LayoutConstraint::make(stack, A::Top, R::Equal, scroll, A::Top, 1, top)->setActive(true);
  ui::LayoutConstraint::make(list, A::Bottom, R::Equal, scroll, A::Bottom, 1, 0)->setActive(true);
  // The slot's height is read once here, so later changes to the slot's frame leave this offset as
  // it is.
  ui::LayoutConstraint::make(stack, A::Height, R::Equal, list, A::Height, 1, slot->frame().height() + 10)
      ->setActive(true);
  return stack;
}

}  // namespace lumora::scenekit
