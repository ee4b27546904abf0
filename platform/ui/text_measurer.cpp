/*
 * Turns text into the model's fixed metrics. advances gives each UTF-16 unit the font's single
 * advance, and size adds those up per line to get the widest line and the total height.
 */
#include "platform/ui/text_measurer.h"

#include <algorithm>

namespace ui {

std::vector<double> TextMeasurer::advances(std::u16string_view text, const Font& font) {
  std::vector<double> out(text.size(), 0.0);
  const double a = advance(font);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A low surrogate that follows a high one keeps 0, so the pair counts once. A lone low
    // surrogate still gets an advance.
    const bool lowSurrogate = c >= 0xDC00 && c <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
    if (c == u'\n' || lowSurrogate) continue;
    out[i] = a;
  }
  return out;
}

Size TextMeasurer::size(std::u16string_view text, const Font& font) {
  if (text.empty()) return {0, 0};
  const auto adv = advances(text, font);
  double widest = 0, line = 0;
  int lines = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n') {
      widest = std::max(widest, line);
      line = 0;
      ++lines;
      continue;
    }
    line += adv[i];
  }
  widest = std::max(widest, line);
  return {widest, lines * lineHeight(font)};
}

}  // namespace ui
