#pragma once
// NSAttributedString / NSMutableAttributedString. The text is kept in UTF-16 and every index and
// range counts UTF-16 units, as on the platform, so ranges from the link detector and the text
// layout line up with emoji and accents. Attributes: font, foreground colour, paragraph style,
// underline style and link (an address, or a plain text which does not count as an address).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/url.h"
#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/paragraph_style.h"

namespace ui {

// NSRange in UTF-16 units.
struct TextRange {
  size_t location = 0;
  size_t length = 0;
  size_t end() const { return location + length; }
  bool operator==(const TextRange&) const = default;
};

using LinkValue = std::variant<foundation::URL, std::string>;

enum class UnderlineStyle { none, single, thick, double_ };

// A dictionary of the attribute keys this model knows; an absent member is an absent key.
struct TextAttributes {
  std::optional<Font> font;
  std::optional<Color> foregroundColor;
  std::optional<ParagraphStyle> paragraphStyle;
  std::optional<LinkValue> link;
  std::optional<UnderlineStyle> underlineStyle;

  bool empty() const { return !font && !foregroundColor && !paragraphStyle && !link && !underlineStyle; }
  // Keys set in `other` replace ours.
  void merge(const TextAttributes& other);
  // The link as an address; nothing when absent or a plain text.
  std::optional<foundation::URL> linkURL() const;
  bool operator==(const TextAttributes&) const = default;
};

// UTF-8 ⇄ UTF-16. Malformed UTF-8 becomes U+FFFD; unpaired surrogates become U+FFFD.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

class AttributedString {
 public:
  AttributedString() = default;
  explicit AttributedString(std::string_view text, const TextAttributes& attributes = {});
  AttributedString(std::u16string text, const TextAttributes& attributes = {});

  std::string string() const { return toUtf8(text_); }
  const std::u16string& utf16() const { return text_; }
  size_t length() const { return text_.size(); }

  // The attributes at `index` and the longest range around it that has them (within the text).
  // An index at or beyond the length gives empty attributes.
  TextAttributes attributes(size_t index, TextRange* effectiveRange = nullptr) const;
  // Runs of equal attributes, in order, covering the whole text.
  struct Run {
    TextRange range;
    TextAttributes attributes;
  };
  std::vector<Run> runs() const;

  // Substring by UTF-16 range (clamped to the text).
  AttributedString attributedSubstring(TextRange range) const;

  bool operator==(const AttributedString&) const = default;

 protected:
  void normalize();
  std::u16string text_;
  // One entry per UTF-16 unit would be wasteful; runs are kept merged and sorted.
  std::vector<Run> runs_;
};

class MutableAttributedString : public AttributedString {
 public:
  using AttributedString::AttributedString;
  MutableAttributedString() = default;
  explicit MutableAttributedString(const AttributedString& other) : AttributedString(other) {}

  // Ranges outside the text are clamped to it (the platform would raise; we never do).
  void setAttributes(const TextAttributes& attributes, TextRange range);
  void addAttributes(const TextAttributes& attributes, TextRange range);
  void addForegroundColor(Color color, TextRange range);
  void addFont(const Font& font, TextRange range);
  void addUnderlineStyle(UnderlineStyle style, TextRange range);
  void addParagraphStyle(const ParagraphStyle& style, TextRange range);
  void addLink(LinkValue link, TextRange range);
  void removeLink(TextRange range);
  void append(const AttributedString& other);
  void replaceCharacters(TextRange range, const AttributedString& with);
  TextRange fullRange() const { return {0, length()}; }
};

}  // namespace ui
