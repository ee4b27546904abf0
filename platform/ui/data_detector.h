#pragma once
// NSDataDetector for links, on ICU regular expressions. It finds addresses with a scheme
// (http, https, ftp), "www." hosts, bare host names with a common top-level domain, and e-mail
// addresses; ranges count UTF-16 units. Each match carries the address the platform would give:
// "http://" in front of a host without a scheme, "mailto:" in front of an e-mail address.
// Trailing sentence punctuation is not part of a link. Immutable; any thread.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/foundation/url.h"
#include "platform/ui/attributed_string.h"
#include "platform/ui/regular_expression.h"

namespace ui {

class DataDetector {
 public:
  enum class CheckingType { Link };

  struct Result {
    TextRange range;
    // Nothing when the found text cannot form an address.
    std::optional<foundation::URL> url;
  };

  static std::optional<DataDetector> make(CheckingType types, core::Error* error = nullptr);

  std::vector<Result> matches(std::u16string_view text, std::optional<TextRange> range = std::nullopt) const;
  std::vector<Result> matches(const std::string& utf8) const { return matches(toUtf16(utf8)); }

 private:
  explicit DataDetector(RegularExpression re) : re_(std::move(re)) {}
  RegularExpression re_;
};

}  // namespace ui
