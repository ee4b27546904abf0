#pragma once
// NSRegularExpression on ICU. Ranges count UTF-16 units. A compiled expression is immutable and
// may be shared across threads; each search makes its own matcher.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/ui/attributed_string.h"

namespace ui {

class RegularExpression {
 public:
  enum Options : unsigned { None = 0, CaseInsensitive = 1 };

  struct Match {
    TextRange range;
    std::vector<std::optional<TextRange>> groups;  // capture groups 1…n; nothing when unmatched
  };

  // Nothing (and `error` set) when the pattern does not compile.
  static std::optional<RegularExpression> make(const std::string& pattern, unsigned options = None,
                                               core::Error* error = nullptr);

  std::vector<Match> matches(std::u16string_view text, std::optional<TextRange> range = std::nullopt) const;
  std::vector<Match> matches(const std::string& utf8) const { return matches(toUtf16(utf8)); }
  // stringByReplacingMatches(in:range:withTemplate:) over the whole text ("$1" refers to groups).
  std::string replacingMatches(const std::string& text, const std::string& replacement) const;

 private:
  struct Compiled;
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace ui
