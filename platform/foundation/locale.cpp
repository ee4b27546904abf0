/*
 * Builds the current locale from environment variables and picks its language and region codes out
 * of the identifier text. `current` trims codeset and modifier suffixes and maps C/POSIX to an
 * empty identifier. The code getters split on "_" or "-" and normalise letter case.
 */
#include "platform/foundation/locale.h"

#include <cctype>
#include <cstdlib>

namespace foundation {

Locale Locale::current() {
  // The first variable set to non-empty text decides, even when it is "C": a later LANG is then
  // not consulted.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string id(value);
    // "en_GB.UTF-8@euro" -> "en_GB"
    id = id.substr(0, id.find_first_of(".@"));
    if (id == "C" || id == "POSIX") id.clear();
    return Locale(id);
  }
  return Locale("");
}

std::optional<std::string> Locale::regionCode() const {
  // For "zh_Hant_TW", sep is 2, so region first holds "Hant_TW" before its last part is taken.
  size_t sep = identifier_.find_first_of("_-");
  if (sep == std::string::npos) return std::nullopt;
  std::string region = identifier_.substr(sep + 1);
  // A script part first ("zh_Hant_TW"): the region is the last part.
  if (size_t next = region.find_last_of("_-"); next != std::string::npos) {
    region = region.substr(next + 1);
  }
  // A region must be two letters or three digits, as in "GB" or "419"; anything else, such as
  // "Hant" alone, gives nothing.
  bool letters = region.size() == 2;
  bool digits = region.size() == 3;
  for (char c : region) {
    if (!std::isalpha(static_cast<unsigned char>(c))) letters = false;
    if (!std::isdigit(static_cast<unsigned char>(c))) digits = false;
  }
  if (!letters && !digits) return std::nullopt;
  for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return region;
}

std::optional<std::string> Locale::languageCode() const {
  // The part before the first separator, lowercased: "EN_gb" gives "en"; an empty identifier gives
  // nothing.
  std::string lang = identifier_.substr(0, identifier_.find_first_of("_-"));
  if (lang.empty()) return std::nullopt;
  for (char& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lang;
}

}  // namespace foundation
