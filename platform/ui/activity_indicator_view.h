#pragma once
// UIActivityIndicatorView: hidden while stopped unless told otherwise. Main thread only.
#include <optional>

#include "platform/ui/view.h"

namespace ui {

class ActivityIndicatorView : public View {
 public:
  enum class Style { Medium, Large };
  ActivityIndicatorView() { setHidden(true); }
  explicit ActivityIndicatorView(Style style) : style(style) { setHidden(true); }
  std::string className() const override { return "UIActivityIndicatorView"; }

  Style style = Style::Medium;
  std::optional<Color> color;
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool v);
  // Starting shows it; stopping hides it when hidesWhenStopped.
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }

 private:
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
};

}  // namespace ui
