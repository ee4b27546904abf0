#pragma once
// UIPasteboard.general: the text on the pasteboard. The console's paste command and tests fill
// it. Thread-safe.
#include <cstdint>
#include <optional>
#include <string>

namespace ui {

class Pasteboard {
 public:
  static Pasteboard& general();

  // Nothing when the pasteboard holds no text.
  std::optional<std::string> string() const;
  void setString(std::optional<std::string> text);
  bool hasStrings() const { return string().has_value(); }
  // Grows with every change.
  uint64_t changeCount() const;

 private:
  Pasteboard() = default;
};

}  // namespace ui
