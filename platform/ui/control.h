#pragma once
// UIControl: enabled/selected/highlighted state and target-actions by control event.
// `sendActions` runs every action registered for any of the given events, in the order they were
// added; an action whose target is gone is skipped. A disabled control takes no touches (hit
// testing passes through it). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/view.h"

namespace ui {

using ControlEvents = uint32_t;
namespace ControlEvent {
inline constexpr ControlEvents kTouchDown = 1u << 0;
inline constexpr ControlEvents kTouchDownRepeat = 1u << 1;
inline constexpr ControlEvents kTouchDragInside = 1u << 2;
inline constexpr ControlEvents kTouchDragOutside = 1u << 3;
inline constexpr ControlEvents kTouchDragEnter = 1u << 4;
inline constexpr ControlEvents kTouchDragExit = 1u << 5;
inline constexpr ControlEvents kTouchUpInside = 1u << 6;
inline constexpr ControlEvents kTouchUpOutside = 1u << 7;
inline constexpr ControlEvents kTouchCancel = 1u << 8;
inline constexpr ControlEvents kValueChanged = 1u << 12;
inline constexpr ControlEvents kPrimaryActionTriggered = 1u << 13;
inline constexpr ControlEvents kEditingDidBegin = 1u << 16;
inline constexpr ControlEvents kEditingChanged = 1u << 17;
inline constexpr ControlEvents kEditingDidEnd = 1u << 18;
inline constexpr ControlEvents kEditingDidEndOnExit = 1u << 19;
inline constexpr ControlEvents kAllTouchEvents = 0x00000FFFu;
inline constexpr ControlEvents kAllEditingEvents = 0x000F0000u;
inline constexpr ControlEvents kAllEvents = 0xFFFFFFFFu;
}  // namespace ControlEvent

using ControlState = uint32_t;
namespace ControlStates {
inline constexpr ControlState kNormal = 0;
inline constexpr ControlState kHighlighted = 1u << 0;
inline constexpr ControlState kDisabled = 1u << 1;
inline constexpr ControlState kSelected = 1u << 2;
}  // namespace ControlStates

class Control : public View {
 public:
  using View::View;
  using Action = std::function<void(Control& sender)>;
  using ActionId = uint64_t;

  std::string className() const override { return "UIControl"; }

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected) { selected_ = selected; }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
  ControlState state() const;

  // The action runs only while `target` lives (targets are held weakly, as on the platform).
  ActionId addTarget(std::weak_ptr<const void> target, std::string actionName, Action action, ControlEvents events);
  // An action with no target to outlive (UIAction).
  ActionId addAction(Action action, ControlEvents events, std::string actionName = "");
  void removeTarget(ActionId id);
  void removeAllTargets() { targets_.clear(); }
  // Names of the live actions registered for any of the events, in order.
  std::vector<std::string> actionNames(ControlEvents events) const;
  size_t targetCount(ControlEvents events) const;

  virtual void sendActions(ControlEvents events);

  std::shared_ptr<View> hitTest(Point p) override;
  // A finger went down and up inside the control (the tap dispatcher's last step).
  virtual void handleTap();

 private:
  struct Target {
    ActionId id;
    std::weak_ptr<const void> target;
    bool hasTarget;
    std::string name;
    Action action;
    ControlEvents events;
  };
  std::vector<Target> targets_;
  ActionId nextId_ = 1;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
};

}  // namespace ui
