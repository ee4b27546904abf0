/*
 * Keeps the view's hidden state in step with animating and hidesWhenStopped.
 */
#include "platform/ui/activity_indicator_view.h"

namespace ui {

void ActivityIndicatorView::setHidesWhenStopped(bool v) {
  hidesWhenStopped_ = v;
  // While stopped, a change applies at once.
  if (!animating_) setHidden(v);
}

void ActivityIndicatorView::startAnimating() {
  animating_ = true;
  setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

}  // namespace ui
