/*
 * Wraps ICU regular expressions: make compiles the pattern once into a shared immutable pattern,
 * and each search or replacement builds its own matcher from it. Match and group ranges are in
 * UTF-16 units, which is the unit ICU indexes in. A default-made expression with no compiled
 * pattern finds nothing and leaves text unchanged.
 */
#include "platform/ui/regular_expression.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace ui {

struct RegularExpression::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
};

std::optional<RegularExpression> RegularExpression::make(const std::string& pattern, unsigned options,
                                                         core::Error* error) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError{};
  // Only CaseInsensitive maps onto an ICU flag; other option bits are dropped.
  uint32_t flags = (options & CaseInsensitive) ? UREGEX_CASE_INSENSITIVE : 0;
  std::unique_ptr<icu::RegexPattern> p(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), flags, parseError, status));
  if (U_FAILURE(status) || !p) {
    if (error) {
      *error = core::Error{"NSCocoaErrorDomain", 2048,
                           "The value “" + pattern + "” is invalid."};
    }
    return std::nullopt;
  }
  RegularExpression re;
  auto compiled = std::make_shared<Compiled>();
  compiled->pattern = std::move(p);
  re.compiled_ = std::move(compiled);
  return re;
}

std::vector<RegularExpression::Match> RegularExpression::matches(std::u16string_view text,
                                                                 std::optional<TextRange> range) const {
  std::vector<Match> out;
  if (!compiled_) return out;
  // A read-only alias of the caller's text, not a copy; it only has to live as long as this call.
  const icu::UnicodeString input(false, text.data(), static_cast<int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(compiled_->pattern->matcher(input, status));
  if (U_FAILURE(status)) return out;
  if (range) {
    // The range is clamped to the text: with 10 units, {8, 5} searches 8…10, and {12, 3} becomes
    // the empty region 10…10.
    const int64_t start = static_cast<int64_t>(std::min(range->location, text.size()));
    const int64_t end = static_cast<int64_t>(std::min(text.size(), range->location + range->length));
    m->region(start, std::max(start, end), status);
    if (U_FAILURE(status)) return out;
  }
  // find continues from the end of the previous match within the region, so the matches come in
  // order and do not overlap.
  while (m->find(status) && U_SUCCESS(status)) {
    Match match;
    const int32_t s = m->start(status), e = m->end(status);
    match.range = {static_cast<size_t>(s), static_cast<size_t>(e - s)};
    for (int32_t g = 1; g <= m->groupCount(); ++g) {
      const int32_t gs = m->start(g, status), ge = m->end(g, status);
      // ICU reports a group that took no part in the match with start −1.
      if (gs < 0) {
        match.groups.push_back(std::nullopt);
      } else {
        match.groups.push_back(TextRange{static_cast<size_t>(gs), static_cast<size_t>(ge - gs)});
      }
    }
    out.push_back(std::move(match));
  }
  return out;
}

std::string RegularExpression::replacingMatches(const std::string& text, const std::string& replacement) const {
  if (!compiled_) return text;
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(compiled_->pattern->matcher(input, status));
  // On any ICU failure the input is returned unchanged rather than partly replaced.
  if (U_FAILURE(status)) return text;
  icu::UnicodeString result = m->replaceAll(icu::UnicodeString::fromUTF8(replacement), status);
  if (U_FAILURE(status)) return text;
  std::string out;
  result.toUTF8String(out);
  return out;
}

}  // namespace ui
