#pragma once
// The model's text metrics: a fixed advance of half the point size per character (a surrogate
// pair counts once) and a line height of 1.2 × the point size. Real glyph shapes do not matter to
// the logic; fixed metrics keep every coordinate exact in tests.
#include <string_view>
#include <vector>

#include "platform/ui/font.h"
#include "platform/ui/geometry.h"

namespace ui {

class TextMeasurer {
 public:
  // Text without a font attribute is measured in the platform's default 12-point font.
  static Font defaultFont() { return Font::systemFont(12); }
  static double advance(const Font& font) { return font.pointSize() * 0.5; }
  static double lineHeight(const Font& font) { return font.lineHeight(); }
  // One advance per UTF-16 unit: the low half of a surrogate pair and line breaks are 0 wide.
  static std::vector<double> advances(std::u16string_view text, const Font& font);
  // String.size(withAttributes:): the widest line (lines split at "\n") by the line count.
  static Size size(std::u16string_view text, const Font& font);
};

}  // namespace ui
