#pragma once
// UILabel: plain or attributed text with a font, colour, alignment, line count and line-break
// mode. Setting the text replaces the attributed text with a plain one in the label's font and
// colour; setting attributed text sets the text to its characters. Sizes come from the model's
// text measurer. Main thread only.
#include <optional>
#include <string>

#include "platform/ui/attributed_string.h"
#include "platform/ui/font.h"
#include "platform/ui/paragraph_style.h"
#include "platform/ui/view.h"

namespace ui {

class Label : public View {
 public:
  Label();
  explicit Label(const Rect& frame);
  std::string className() const override { return "UILabel"; }

  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> text);
  const std::optional<AttributedString>& attributedText() const { return attributedText_; }
  void setAttributedText(std::optional<AttributedString> text);

  const Font& font() const { return font_; }
  void setFont(const Font& font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment a) { alignment_ = a; }
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int n) { numberOfLines_ = n; }
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode m) { lineBreakMode_ = m; }
  bool adjustsFontSizeToFitWidth = false;
  double minimumScaleFactor = 0;

  // The text's size in the model's metrics, limited to numberOfLines (0: no limit) and wrapped
  // at `size.width` when several lines are allowed.
  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;

 private:
  std::optional<std::string> text_;
  std::optional<AttributedString> attributedText_;
  Font font_ = Font::systemFont(17);
  Color textColor_ = Color::label();
  TextAlignment alignment_ = TextAlignment::Natural;
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::ByTruncatingTail;
};

}  // namespace ui
