/*
 * Supplies the app's info dictionary and finds resource files on disk. The dictionary is built on
 * each call from a fixed name and the version setting, unless a test override is active; that
 * override sits in a guarded value that the core reset hook clears. Lookups by key go through the
 * same dictionary, and resource URLs are searched for under the resource folder, first at its top
 * and then in its subfolders.
 */
#include "platform/foundation/bundle.h"

#include <cstdlib>
#include <system_error>

#include "platform/core/module_state.h"
#include "platform/foundation/settings.h"

#ifndef LUMORA_DEFAULT_RESOURCES_DIR
#define LUMORA_DEFAULT_RESOURCES_DIR "resources"
#endif
#ifndef LUMORA_APP_SHORT_VERSION
#define LUMORA_APP_SHORT_VERSION "1.0"
#endif

namespace foundation {
namespace {

struct TestInfo {
  bool active = false;
  std::optional<JSONValue> dictionary;
};

// Made on first use and never destroyed; the reset hook registered here sets it back to an
// inactive TestInfo, which ends any override.
core::Guarded<TestInfo>& testInfo() {
  static auto* value = [] {
    auto* made = new core::Guarded<TestInfo>();
    core::registerResetHook([made] { made->set({}); });
    return made;
  }();
  return *value;
}

}  // namespace

Bundle& Bundle::main() {
  static Bundle bundle;
  return bundle;
}

// Touching testInfo here registers the reset hook as soon as the main bundle exists.
Bundle::Bundle() { testInfo(); }

std::optional<JSONValue> Bundle::infoDictionary() const {
  TestInfo test = testInfo().get();
  // An active override is returned as it stands, even when it is nothing, so a test can stand for
  // a bundle with no dictionary.
  if (test.active) return test.dictionary;
  JSONValue info = JSONValue::object();
  info["CFBundleName"] = "Lumora";
  std::string version = Settings::shared().value(setting::kAppVersion);
  // An empty or unset setting gives the build's default, "1.0" unless the build defines another.
  info["CFBundleShortVersionString"] = version.empty() ? LUMORA_APP_SHORT_VERSION : version;
  return info;
}

std::optional<JSONValue> Bundle::object(std::string_view infoDictionaryKey) const {
  auto info = infoDictionary();
  // A dictionary that is not an object, such as an override set to an array, answers nothing for
  // every key.
  if (!info || !info->is_object()) return std::nullopt;
  auto it = info->find(std::string(infoDictionaryKey));
  if (it == info->end()) return std::nullopt;
  return *it;
}

std::filesystem::path Bundle::resourcePath() const {
  // An empty LUMORA_RESOURCES counts as unset.
  if (const char* env = std::getenv("LUMORA_RESOURCES"); env && *env) return env;
  return LUMORA_DEFAULT_RESOURCES_DIR;
}

std::optional<URL> Bundle::url(std::string_view resource, std::string_view extension) const {
  std::string name(resource);
  if (!extension.empty()) name += "." + std::string(extension);
  std::filesystem::path root = resourcePath();
  std::error_code ec;
  if (std::filesystem::is_regular_file(root / name, ec)) return URL::fileURL(root / name);
  // A walk error stops the search and gives nothing; the order of subfolders is whatever the
  // directory iterator yields.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().filename() == name) return URL::fileURL(it->path());
  }
  return std::nullopt;
}

void Bundle::setInfoDictionaryForTesting(std::optional<JSONValue> dictionary) {
  testInfo().set(TestInfo{true, std::move(dictionary)});
}

}  // namespace foundation
