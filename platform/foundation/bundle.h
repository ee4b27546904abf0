#pragma once
// Bundle.main: the info dictionary and the resources folder (LUMORA_RESOURCES, else the resources
// folder of the source tree the build was configured from).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/json.h"
#include "platform/foundation/url.h"

namespace foundation {

class Bundle {
 public:
  static Bundle& main();

  // The info dictionary; nothing when there is none. "CFBundleShortVersionString" is the project
  // version (major.minor), or the setting "app_version" when that is set.
  std::optional<JSONValue> infoDictionary() const;
  // Nothing when there is no dictionary or no such key.
  std::optional<JSONValue> object(std::string_view infoDictionaryKey) const;

  std::filesystem::path resourcePath() const;
  // url(forResource:withExtension:), searched in the resources folder and its subfolders.
  std::optional<URL> url(std::string_view resource, std::string_view extension) const;

  // Replaces the info dictionary (nothing = no dictionary) until the next reset.
  void setInfoDictionaryForTesting(std::optional<JSONValue> dictionary);

 private:
  Bundle();
};

}  // namespace foundation
