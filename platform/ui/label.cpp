/*
 * Keeps the plain and attributed text in step: setting one rebuilds or clears the other, and a
 * font or colour change is applied over the whole attributed text. Sizes are estimated from
 * TextMeasurer's width and line height for the full string. Hard line breaks are counted, and the
 * text is wrapped in proportion to the offered width.
 */
#include "platform/ui/label.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/text_measurer.h"

namespace ui {

Label::Label() { setUserInteractionEnabled(false); }

Label::Label(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

void Label::setText(std::optional<std::string> text) {
  text_ = std::move(text);
  if (!text_) {
    attributedText_.reset();
    return;
  }
  TextAttributes attrs;
  attrs.font = font_;
  attrs.foregroundColor = textColor_;
  // Rebuilt from the current font and colour, so any earlier attributes are dropped.
  attributedText_ = AttributedString(*text_, attrs);
}

void Label::setAttributedText(std::optional<AttributedString> text) {
  attributedText_ = std::move(text);
  if (attributedText_) text_ = attributedText_->string();
  else text_.reset();
}

void Label::setFont(const Font& font) {
  font_ = font;
  // The label's font covers its whole text, links and other attributes kept.
  if (!attributedText_) return;
  MutableAttributedString m(*attributedText_);
  m.addFont(font, m.fullRange());
  attributedText_ = m;
}

void Label::setTextColor(const Color& color) {
  textColor_ = color;
  if (!attributedText_) return;
  MutableAttributedString m(*attributedText_);
  m.addForegroundColor(color, m.fullRange());
  attributedText_ = m;
}

Size Label::sizeThatFits(Size size) const {
  // Empty or absent text measures 0 × 0.
  if (!text_ || text_->empty()) return {0, 0};
  std::u16string utf16 = toUtf16(*text_);
  Size natural = TextMeasurer::size(utf16, font_);
  double lineHeight = TextMeasurer::lineHeight(font_);
  int hardLines = static_cast<int>(std::count(utf16.begin(), utf16.end(), u'\n')) + 1;
  // A one-line label reports its natural width even when that exceeds the offered width, and one
  // line's height even if the text holds newlines.
  if (numberOfLines_ == 1) return {natural.width, lineHeight};
  int lines = hardLines;
  double width = natural.width;
  if (size.width > 0 && natural.width > size.width) {
    // Wrapped at the offered width: enough lines for the widest line's characters.
    lines = std::max(hardLines, static_cast<int>(std::ceil(natural.width / size.width)));
    width = size.width;
  }
  // Zero or a negative count leaves the line count unlimited.
  if (numberOfLines_ > 0) lines = std::min(lines, numberOfLines_);
  return {width, lines * lineHeight};
}

// An offered width of 0 disables wrapping, so the natural width and the hard line count decide the
// size.
Size Label::intrinsicContentSize() const { return sizeThatFits({0, 0}); }

}  // namespace ui
