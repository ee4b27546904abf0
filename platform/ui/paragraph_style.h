#pragma once
// Text alignment, line-break mode and the paragraph style that carries them in attributed text.
// Labels and the text layout use the same enumerations.
namespace ui {

enum class TextAlignment { Left, Center, Right, Justified, Natural };

enum class LineBreakMode {
  ByWordWrapping,
  ByCharWrapping,
  ByClipping,
  ByTruncatingHead,
  ByTruncatingTail,
  ByTruncatingMiddle,
};

struct ParagraphStyle {
  TextAlignment alignment = TextAlignment::Natural;
  LineBreakMode lineBreakMode = LineBreakMode::ByWordWrapping;
  double lineSpacing = 0;
  bool operator==(const ParagraphStyle&) const = default;
};

}  // namespace ui
