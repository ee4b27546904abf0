#pragma once
// The responder chain: a view's next responder is the controller that owns it as its root view,
// else its superview; a controller's is decided by the controller code. One first responder per
// window-like root (the top-most ancestor view). Main thread only.
#include <memory>
#include <vector>

#include "platform/ui/geometry.h"

namespace ui {

class View;

// One finger on the screen, in the coordinates of the root view it was delivered in.
struct Touch {
  std::weak_ptr<View> view;
  Point locationInRoot;
  Point previousLocationInRoot;
  int tapCount = 1;
  // The point in `in`'s coordinates (root coordinates when null).
  Point location(const View* in) const;
  Point previousLocation(const View* in) const;
};

class Responder : public std::enable_shared_from_this<Responder> {
 public:
  virtual ~Responder() = default;

  virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }
  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  virtual bool becomeFirstResponder() { return false; }
  virtual bool resignFirstResponder() { return true; }
  virtual bool isFirstResponder() const { return false; }

  // Touches travel up the chain by default.
  virtual void touchesBegan(const std::vector<Touch>& touches);
  virtual void touchesMoved(const std::vector<Touch>& touches);
  virtual void touchesEnded(const std::vector<Touch>& touches);
  virtual void touchesCancelled(const std::vector<Touch>& touches);

  // A controller that owns a view as its root hears of that view's layout passes.
  virtual void willLayoutOwnedView(View&) {}
  virtual void didLayoutOwnedView(View&) {}

  template <typename T>
  std::shared_ptr<T> sharedAs() {
    return std::dynamic_pointer_cast<T>(shared_from_this());
  }
  template <typename T>
  std::shared_ptr<const T> sharedAs() const {
    return std::dynamic_pointer_cast<const T>(shared_from_this());
  }
};

}  // namespace ui
