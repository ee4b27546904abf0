/*
 * Runs the field's editing cycle: beginning asks the delegate, then claims focus; edits from the
 * simulated keyboard are offered to the delegate as UTF-16 ranges before they are applied; ending
 * releases focus, tells the delegate, then sends editingDidEnd. resignForced skips the delegate's
 * veto but takes the same endEditing path.
 */
#include "platform/ui/text_field.h"

namespace ui {

bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  auto d = delegate();
  if (d && !d->textFieldShouldBeginEditing(*this)) return false;
  // The delegate is asked before the claim, so a failed claim leaves editing_ false with no
  // didBegin call.
  if (!claimFirstResponder()) return false;
  editing_ = true;
  // The text is cleared before didBegin and without an editingChanged event.
  if (clearsOnBeginEditing) text_.clear();
  if (d) d->textFieldDidBeginEditing(*this);
  sendActions(ControlEvent::kEditingDidBegin);
  return true;
}

bool TextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto d = delegate();
  if (d && !d->textFieldShouldEndEditing(*this)) return false;
  endEditing();
  return true;
}

void TextField::resignForced() {
  if (!isFirstResponder()) return;
  endEditing();
}

void TextField::endEditing() {
  releaseFirstResponder();
  editing_ = false;
  if (auto d = delegate()) d->textFieldDidEndEditing(*this);
  sendActions(ControlEvent::kEditingDidEnd);
}

bool TextField::typeText(const std::string& text) {
  if (!isFirstResponder() && !becomeFirstResponder()) return false;
  size_t len = toUtf16(text_).size();
  // An insertion at the end: for the text "ab" the range is {2, 0}.
  if (auto d = delegate(); d && !d->textFieldShouldChangeCharacters(*this, TextRange{len, 0}, text)) return false;
  text_ += text;
  sendActions(ControlEvent::kEditingChanged);
  return true;
}

bool TextField::deleteBackward() {
  // Empty text or an unfocused field returns false without asking the delegate.
  if (text_.empty() || !isFirstResponder()) return false;
  std::u16string u = toUtf16(text_);
  size_t n = 1;
  // A surrogate pair goes as one character.
  if (u.size() >= 2 && u.back() >= 0xDC00 && u.back() <= 0xDFFF && u[u.size() - 2] >= 0xD800 && u[u.size() - 2] <= 0xDBFF)
    n = 2;
  if (auto d = delegate(); d && !d->textFieldShouldChangeCharacters(*this, TextRange{u.size() - n, n}, "")) return false;
  u.resize(u.size() - n);
  text_ = toUtf8(u);
  sendActions(ControlEvent::kEditingChanged);
  return true;
}

bool TextField::pressReturn() {
  bool answer = true;
  if (auto d = delegate()) answer = d->textFieldShouldReturn(*this);
  if (!answer) return false;
  // Counted before sending, so targets that handlers add or remove do not change the decision.
  bool resigns = targetCount(ControlEvent::kEditingDidEndOnExit) > 0;
  sendActions(ControlEvent::kEditingDidEndOnExit);
  // The delegate can still refuse the resign, yet true is returned.
  if (resigns) resignFirstResponder();
  return true;
}

bool TextField::clear() {
  if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return false;
  text_.clear();
  sendActions(ControlEvent::kEditingChanged);
  return true;
}

}  // namespace ui
