/*
 * Finds links in UTF-16 text with one regular expression of four alternatives. make compiles it
 * once into the detector. matches trims each hit's tail, picks a prefix by the alternative that
 * matched, and percent-escapes the trimmed text before parsing it as a URL.
 */
#include "platform/ui/data_detector.h"

#include <cctype>

namespace ui {
namespace {

// CaseInsensitive, set in make, lets the [A-Z] classes match lower case too; each alternative is
// its own capture group.
constexpr const char* kPattern =
    // 1: with a scheme
    "(\\b(?:https?|ftp)://[^\\s<>\"]+)"
    // 2: www. host
    "|(\\bwww\\.[^\\s<>\"]+)"
    // 3: e-mail address
    "|(\\b[A-Z0-9._%+\\-]+@[A-Z0-9](?:[A-Z0-9\\-]*[A-Z0-9])?(?:\\.[A-Z0-9](?:[A-Z0-9\\-]*[A-Z0-9])?)*\\.[A-Z]{2,}\\b)"
    // 4: bare host name with a well-known top-level domain, optional path
    "|(\\b(?:[A-Z0-9](?:[A-Z0-9\\-]*[A-Z0-9])?\\.)+"
    "(?:com|net|org|edu|gov|io|co|uk|de|fr|app|dev|me|tv|info|biz|us|ly|gl|be|in)\\b"
    "(?:[/?#][^\\s<>\"]*)?)";

bool isTrailingPunctuation(char16_t c) {
  switch (c) {
    case u'.': case u',': case u';': case u':': case u'!': case u'?': case u'\'': case u'"':
      return true;
    default:
      return false;
  }
}

// A closing bracket ends a link only when the link has no matching opening one.
bool unbalancedCloser(std::u16string_view s) {
  const char16_t close = s.back();
  // Example: "example.com/a)" ends at depth -1, so the ")" is dropped; "wiki/Foo_(bar)" ends at 0
  // and keeps it.
  const char16_t open = close == u')' ? u'(' : close == u']' ? u'[' : close == u'}' ? u'{' : 0;
  if (!open) return false;
  int depth = 0;
  for (char16_t c : s) {
    if (c == open) ++depth;
    if (c == close) --depth;
  }
  return depth < 0;
}

std::optional<foundation::URL> toURL(const std::string& prefix, const std::string& text) {
  // Non-ASCII and other characters a strict URL refuses are escaped, as the platform does.
  static const char* kHex = "0123456789ABCDEF";
  std::string escaped;
  for (unsigned char c : text) {
    // Each byte is tested on its own, so a multibyte UTF-8 character is escaped byte by byte; a
    // space, 0x20, becomes "%20".
    if (c >= 0x80 || c <= 0x20 || c == '{' || c == '}' || c == '|' || c == '\\' || c == '^' ||
        c == '`' || c == '<' || c == '>' || c == '"') {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 15];
    } else {
      escaped += static_cast<char>(c);
    }
  }
  return foundation::URL::fromString(prefix + escaped);
}

}  // namespace

std::optional<DataDetector> DataDetector::make(CheckingType, core::Error* error) {
  auto re = RegularExpression::make(kPattern, RegularExpression::CaseInsensitive, error);
  if (!re) return std::nullopt;
  return DataDetector(std::move(*re));
}

std::vector<DataDetector::Result> DataDetector::matches(std::u16string_view text,
                                                        std::optional<TextRange> range) const {
  std::vector<Result> out;
  for (const auto& m : re_.matches(text, range)) {
    size_t len = m.range.length;
    while (len > 0) {
      const std::u16string_view part = text.substr(m.range.location, len);
      if (isTrailingPunctuation(part.back()) || unbalancedCloser(part)) {
        --len;
      } else {
        break;
      }
    }
    if (len == 0) continue;
    const std::string found = toUtf8(text.substr(m.range.location, len));
    std::string prefix;
    if (m.groups.size() >= 4) {
      if (m.groups[1]) prefix = "http://";
      if (m.groups[2]) prefix = "mailto:";
      if (m.groups[3]) prefix = "http://";
    }
    out.push_back({{m.range.location, len}, toURL(prefix, found)});
  }
  return out;
}

}  // namespace ui
