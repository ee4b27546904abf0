#pragma once
// UITextField: text with placeholder and keyboard settings, a delegate asked in the platform's
// order, and the first responder. Focus is one per window-like root: a field that becomes first
// responder first makes the current one resign (and fails if it refuses). Typing and return are
// simulated by the console and tests. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/attributed_string.h"
#include "platform/ui/control.h"
#include "platform/ui/font.h"
#include "platform/ui/paragraph_style.h"

namespace ui {

class TextField;

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  virtual bool textFieldShouldEndEditing(TextField&) { return true; }
  virtual void textFieldDidEndEditing(TextField&) {}
  // `range` in UTF-16 units of the current text.
  virtual bool textFieldShouldChangeCharacters(TextField&, TextRange range, const std::string& replacement) {
    (void)range;
    (void)replacement;
    return true;
  }
  virtual bool textFieldShouldClear(TextField&) { return true; }
  virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall, Continue };
enum class KeyboardType { Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, EmailAddress, DecimalPad, WebSearch };
enum class TextBorderStyle { None, Line, Bezel, RoundedRect };

class TextField : public Control {
 public:
  TextField() = default;
  explicit TextField(const Rect& frame) : Control(frame) {}
  std::string className() const override { return "UITextField"; }

  // Never absent: an unset text reads as empty, as on the platform.
  const std::string& text() const { return text_; }
  void setText(std::optional<std::string> text) { text_ = text.value_or(""); }
  const std::optional<std::string>& placeholder() const { return placeholder_; }
  void setPlaceholder(std::optional<std::string> p) { placeholder_ = std::move(p); }
  std::optional<AttributedString> attributedPlaceholder;

  Font font = Font::systemFont(17);
  std::optional<Color> textColor;
  TextAlignment textAlignment = TextAlignment::Natural;
  TextBorderStyle borderStyle = TextBorderStyle::None;
  ReturnKeyType returnKeyType = ReturnKeyType::Default;
  KeyboardType keyboardType = KeyboardType::Default;
  bool isSecureTextEntry = false;
  bool clearsOnBeginEditing = false;

  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TextFieldDelegate> d) { delegate_ = std::move(d); }

  bool isEditing() const { return editing_; }
  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void resignForced() override;

  // Simulated keyboard: types at the end of the text (focusing the field first); the delegate may
  // refuse the change. Returns whether the text changed.
  bool typeText(const std::string& text);
  bool deleteBackward();
  // The return key: asks the delegate, then sends editingDidEndOnExit; a field with actions for
  // that event resigns. Returns the delegate's answer (true without a delegate).
  bool pressReturn();
  // The clear button.
  bool clear();

  void handleTap() override { becomeFirstResponder(); }

 private:
  void endEditing();

  std::string text_;
  std::optional<std::string> placeholder_;
  std::weak_ptr<TextFieldDelegate> delegate_;
  bool editing_ = false;
};

}  // namespace ui
