#pragma once
// Gesture recognisers (tap, pan, long press) with target-actions. There are no real touches: the
// console and tests fire them, either directly (`fire`) or through the tap dispatcher, which hit
// tests a point, fires the recognisers of the hit view and its ancestors, and lets the touch reach
// the view (a control's touchUpInside, a text field's focus) unless a fired recogniser cancels
// touches in its view. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

namespace ui {

class View;

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
  using Action = std::function<void(GestureRecognizer&)>;

  GestureRecognizer() = default;
  explicit GestureRecognizer(Action action) { addTarget({}, "", std::move(action)); }
  virtual ~GestureRecognizer() = default;

  // The action runs only while the target lives; an empty target means "always".
  void addTarget(std::weak_ptr<const void> target, std::string actionName, Action action);
  void removeAllTargets() { targets_.clear(); }
  std::vector<std::string> actionNames() const;

  std::shared_ptr<View> view() const { return view_.lock(); }
  State state() const { return state_; }
  bool isEnabled = true;
  bool cancelsTouchesInView = true;
  virtual std::string className() const { return "UIGestureRecognizer"; }

  // The touch location in `view`'s coordinates (root coordinates when null).
  Point location(const View* in) const;

  // Recognises a gesture at `pointInView` (this recogniser's view's coordinates) and runs the
  // actions. Does nothing while disabled or detached. Returns whether it fired.
  virtual bool fire(Point pointInView);
  bool fire();  // at the view's centre

 protected:
  friend class View;
  void setState(State s) { state_ = s; }
  void setLocationInRoot(Point p) { locationInRoot_ = p; }
  void sendActions();
  Point locationInRoot_;
  std::weak_ptr<View> view_;

 private:
  struct Target {
    std::weak_ptr<const void> target;
    bool hasTarget = false;
    std::string name;
    Action action;
  };
  std::vector<Target> targets_;
  State state_ = State::Possible;
};

class TapGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  int numberOfTapsRequired = 1;
  std::string className() const override { return "UITapGestureRecognizer"; }
};

class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  double minimumPressDuration = 0.5;
  std::string className() const override { return "UILongPressGestureRecognizer"; }
  // Began, then Ended, at the point.
  bool fire(Point pointInView) override;
};

class PanGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  std::string className() const override { return "UIPanGestureRecognizer"; }

  // Translation since the pan began, in `view`'s coordinates (no transforms in this model).
  Point translation(const View* in) const;
  void setTranslation(Point t, const View* in);
  Point velocity(const View* in) const;
  // A drag from `from` to `to` (recogniser view coordinates): Began, `steps` Changed, Ended.
  bool drag(Point from, Point to, int steps = 1);
  bool fire(Point pointInView) override { return drag(pointInView, pointInView, 1); }

 private:
  Point start_;
  Point translation_;
};

// Taps the point (root coordinates) of the view tree under `root`: hit test, recognisers, then the
// touch itself. Returns the hit view (null when nothing interactive is there).
std::shared_ptr<View> tap(const std::shared_ptr<View>& root, Point pointInRoot);
// Taps the centre of `view` through its root.
std::shared_ptr<View> tap(const std::shared_ptr<View>& view);
// Drags a finger from `from` to `to` (root coordinates) in `steps` moves, lifting it with
// `velocity` (points per second). From the hit view outwards, the first enabled pan recogniser
// (over a control: only the control's own) or scroll view that can move along the drag takes
// it (a slider keeps its drags); without one the hit view gets touchesBegan, one touchesMoved per
// step and touchesEnded. Returns the hit view.
std::shared_ptr<View> drag(const std::shared_ptr<View>& root, Point from, Point to, int steps = 1,
                           Point velocity = {});

}  // namespace ui
