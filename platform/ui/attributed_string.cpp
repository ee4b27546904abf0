/*
 * Implements the attributed-string model: UTF-8 and UTF-16 conversion, an immutable string of
 * UTF-16 text with a sorted list of attribute runs, and the mutable subclass that edits them. Each
 * range editor clamps its range to the text and calls splitAt at both ends so no run straddles an
 * edge. It then rewrites or replaces the runs wholly inside the range and calls normalize to drop
 * empty runs and join equal neighbours. Readers such as attributes and attributedSubstring rely on
 * this merged, sorted, gap-free layout, which the constructors create and every editor keeps.
 */
#include "platform/ui/attributed_string.h"

#include <algorithm>

namespace ui {

// Only keys present in o overwrite ours; keys absent from o are left alone, so merging an empty
// set changes nothing.
void TextAttributes::merge(const TextAttributes& o) {
  if (o.font) font = o.font;
  if (o.foregroundColor) foregroundColor = o.foregroundColor;
  if (o.paragraphStyle) paragraphStyle = o.paragraphStyle;
  if (o.link) link = o.link;
  if (o.underlineStyle) underlineStyle = o.underlineStyle;
}

std::optional<foundation::URL> TextAttributes::linkURL() const {
  if (!link) return std::nullopt;
  // A link holding a plain string yields nothing rather than a converted address.
  if (const auto* url = std::get_if<foundation::URL>(&*link)) return *url;
  return std::nullopt;
}

// Decodes one UTF-8 sequence per step and emits one or two UTF-16 units. The reserve is an upper
// bound because each byte yields at most one unit.
std::u16string toUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // This is the default for any byte that does not start a well-formed sequence. Since n stays
    // 1, a bad lead byte or a stray continuation byte costs one U+FFFD, and decoding resumes at
    // the next byte.
    char32_t cp = 0xFFFD;
    size_t n = 1;
    auto cont = [&](size_t k) {
      // True when the byte k places ahead exists and has the 10xxxxxx form. A sequence cut off at
      // the end fails here: E2 82 at the end gives two U+FFFD.
      return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    auto bits = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0 && cont(1)) {
      cp = ((c & 0x1F) << 6) | bits(1);
      n = 2;
      // Overlong form: C0 80 decodes to 0, so any two-byte value below 0x80 is replaced, but both
      // bytes are still consumed.
      if (cp < 0x80) cp = 0xFFFD;
    } else if ((c & 0xF0) == 0xE0 && cont(1) && cont(2)) {
      cp = ((c & 0x0F) << 12) | (bits(1) << 6) | bits(2);
      n = 3;
      // Rejects overlong three-byte forms and the surrogate range, which UTF-8 must not encode.
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    } else if ((c & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
      cp = ((c & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
      n = 4;
      // Rejects overlong four-byte forms and values above U+10FFFF. Lead bytes F5 to F7 pass the
      // mask test but land here: F5 gives at least 0x140000.
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    i += n;
    // A supplementary code point becomes a surrogate pair. For U+1F600, minus 0x10000 is 0xF600,
    // giving high 0xD800+0x3D = D83D and low 0xDC00+0x200 = DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string toUtf8(std::u16string_view s) {
  std::string out;
  // The reserve is a lower bound: each unit yields one to three bytes, and a pair yields four.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // A high surrogate followed by a low one combines into one code point and consumes both units.
    // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    // Uses the shortest form by magnitude: one byte below 0x80, two below 0x800, three below
    // 0x10000, and four otherwise.
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// UTF-8 input is converted first, so every later index and range counts UTF-16 units.
AttributedString::AttributedString(std::string_view text, const TextAttributes& attributes)
    : AttributedString(toUtf16(text), attributes) {}

AttributedString::AttributedString(std::u16string text, const TextAttributes& attributes)
    : text_(std::move(text)) {
  // Empty text gets no runs, so runs() is empty and attributes() reports empty attributes with a
  // zero-length range.
  if (!text_.empty()) runs_.push_back({{0, text_.size()}, attributes});
}

// Joining neighbours by adding their lengths is correct only because runs are sorted and each
// starts where the previous one ends. Zero-length runs are dropped.
void AttributedString::normalize() {
  std::vector<Run> merged;
  for (auto& run : runs_) {
    if (run.range.length == 0) continue;
    if (!merged.empty() && merged.back().attributes == run.attributes) {
      merged.back().range.length += run.range.length;
    } else {
      merged.push_back(std::move(run));
    }
  }
  runs_ = std::move(merged);
}

// Linear search over the runs. Because runs are kept merged, the run found is already the longest
// range with these attributes.
TextAttributes AttributedString::attributes(size_t index, TextRange* effective) const {
  for (const auto& run : runs_) {
    if (index >= run.range.location && index < run.range.end()) {
      if (effective) *effective = run.range;
      return run.attributes;
    }
  }
  if (effective) *effective = {index, 0};
  return {};
}

std::vector<AttributedString::Run> AttributedString::runs() const { return runs_; }

AttributedString AttributedString::attributedSubstring(TextRange range) const {
  // Taking the min with the remaining count before adding keeps start + length from overflowing on
  // huge lengths. For example, {8, 5} on 10 units gives [8, 10).
  const size_t start = std::min(range.location, text_.size());
  const size_t end = std::min(text_.size(), start + std::min(range.length, text_.size() - start));
  AttributedString out;
  out.text_ = text_.substr(start, end - start);
  for (const auto& run : runs_) {
    const size_t s = std::max(start, run.range.location);
    const size_t e = std::min(end, run.range.end());
    // Each run is intersected with the window and shifted so the substring's runs start at 0; runs
    // outside the window give s >= e and are skipped.
    if (s < e) out.runs_.push_back({{s - start, e - s}, run.attributes});
  }
  return out;
}

namespace {

// Splits runs so that `pos` falls on a run boundary.
void splitAt(std::vector<AttributedString::Run>& runs, size_t pos) {
  // Runs are disjoint, so at most one run strictly contains pos. For example, run {2,6} split at 5
  // becomes {2,3} and {5,3}. A pos already on a boundary or outside every run changes nothing.
  for (size_t i = 0; i < runs.size(); ++i) {
    auto& r = runs[i];
    if (pos > r.range.location && pos < r.range.end()) {
      AttributedString::Run tail{{pos, r.range.end() - pos}, r.attributes};
      r.range.length = pos - r.range.location;
      runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
      return;
    }
  }
}

}  // namespace

// Replaces the whole set on the range, so keys not named in attributes are removed there. After
// the two splits, every run lies wholly inside or wholly outside [start, end).
void MutableAttributedString::setAttributes(const TextAttributes& attributes, TextRange range) {
  const size_t start = std::min(range.location, text_.size());
  const size_t end = start + std::min(range.length, text_.size() - start);
  // An empty range, or one clamped away entirely, changes nothing.
  if (start == end) return;
  splitAt(runs_, start);
  splitAt(runs_, end);
  for (auto& run : runs_) {
    if (run.range.location >= start && run.range.end() <= end) run.attributes = attributes;
  }
  normalize();
}

// Like setAttributes but merges, so keys already present and not named in attributes stay.
void MutableAttributedString::addAttributes(const TextAttributes& attributes, TextRange range) {
  const size_t start = std::min(range.location, text_.size());
  const size_t end = start + std::min(range.length, text_.size() - start);
  if (start == end) return;
  splitAt(runs_, start);
  splitAt(runs_, end);
  for (auto& run : runs_) {
    if (run.range.location >= start && run.range.end() <= end) run.attributes.merge(attributes);
  }
  normalize();
}

// Each add helper builds a set with one key and goes through addAttributes, so the other keys on
// the range are kept.
void MutableAttributedString::addForegroundColor(Color color, TextRange range) {
  TextAttributes a;
  a.foregroundColor = color;
  addAttributes(a, range);
}

void MutableAttributedString::addFont(const Font& font, TextRange range) {
  TextAttributes a;
  a.font = font;
  addAttributes(a, range);
}

void MutableAttributedString::addUnderlineStyle(UnderlineStyle style, TextRange range) {
  TextAttributes a;
  a.underlineStyle = style;
  addAttributes(a, range);
}

void MutableAttributedString::addParagraphStyle(const ParagraphStyle& style, TextRange range) {
  TextAttributes a;
  a.paragraphStyle = style;
  addAttributes(a, range);
}

void MutableAttributedString::addLink(LinkValue link, TextRange range) {
  TextAttributes a;
  a.link = std::move(link);
  addAttributes(a, range);
}

// Clears only the link key; normalize then joins runs that became equal once their links were
// gone.
void MutableAttributedString::removeLink(TextRange range) {
  const size_t start = std::min(range.location, text_.size());
  const size_t end = start + std::min(range.length, text_.size() - start);
  if (start == end) return;
  splitAt(runs_, start);
  splitAt(runs_, end);
  for (auto& run : runs_) {
    if (run.range.location >= start && run.range.end() <= end) run.attributes.link.reset();
  }
  normalize();
}

void MutableAttributedString::append(const AttributedString& other) {
  // Appending is a zero-length replace at the end.
  replaceCharacters({length(), 0}, other);
}

// Builds the run list in three parts: runs ending at or before start, the inserted runs shifted by
// start, and runs from end onwards shifted by inserted minus removed. Runs inside the range are
// dropped. For example, one run over 10 units with {3, 2} replaced by 4 units gives {0,3}, {3,4}
// and {7,5}.
void MutableAttributedString::replaceCharacters(TextRange range, const AttributedString& with) {
  const size_t start = std::min(range.location, text_.size());
  const size_t end = start + std::min(range.length, text_.size() - start);
  splitAt(runs_, start);
  splitAt(runs_, end);
  std::vector<Run> out;
  for (auto& run : runs_) {
    if (run.range.end() <= start) out.push_back(run);
  }
  for (auto run : with.runs()) {
    run.range.location += start;
    out.push_back(std::move(run));
  }
  const size_t inserted = with.length();
  for (auto& run : runs_) {
    if (run.range.location >= end) {
      Run moved = run;
      moved.range.location = run.range.location - (end - start) + inserted;
      out.push_back(std::move(moved));
    }
  }
  text_.replace(start, end - start, with.utf16());
  runs_ = std::move(out);
  normalize();
}

}  // namespace ui
