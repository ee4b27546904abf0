#pragma once
// Locale.current from the environment: LC_ALL, then LC_MESSAGES, then LANG ("en_GB.UTF-8").
#include <optional>
#include <string>

namespace foundation {

class Locale {
 public:
  static Locale current();
  explicit Locale(std::string identifier) : identifier_(std::move(identifier)) {}

  // "en_GB", or empty for the C/POSIX locale.
  const std::string& identifier() const { return identifier_; }
  // "GB"; nothing when the locale names no region.
  std::optional<std::string> regionCode() const;
  std::optional<std::string> languageCode() const;

 private:
  std::string identifier_;
};

}  // namespace foundation
