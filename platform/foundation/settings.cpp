/*
 * Resolves a named setting through four layers in order: in-process overrides, a LUMORA_
 * environment variable, the home `settings.json`, then the bundled `settings/defaults.json`.
 * Overrides live in a guarded map that a module reset empties. Each lookup reads the files again;
 * nothing from them is cached. `settingsFileProblem` reports a home settings file that exists but
 * cannot be used.
 */
#include "platform/foundation/settings.h"

#include <cctype>
#include <cstdlib>
#include <map>

#include "platform/core/module_state.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"

namespace foundation {
namespace {

using Overrides = std::map<std::string, std::optional<std::string>, std::less<>>;

core::Guarded<Overrides>& overrides() {
  static auto* value = [] {
    auto* made = new core::Guarded<Overrides>();
    // A reset clears every override, so later lookups fall through to the environment and files
    // again.
    core::registerResetHook([made] { made->set({}); });
    return made;
  }();
  return *value;
}

std::optional<std::string> fromFile(const std::filesystem::path& path, std::string_view key) {
  std::string problem;
  auto parsed = readJSONObjectFile(path, problem);
  if (!parsed) return std::nullopt;
  auto it = parsed->find(std::string(key));
  if (it == parsed->end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  // Non-string values come back as compact JSON text: 8080 gives "8080", true gives "true".
  return it->dump();
}

}  // namespace

std::optional<std::string> settingsFileProblem() {
  const std::filesystem::path path = homeDirectory() / "settings.json";
  std::string problem;
  // An absent file gives no parsed value and an empty problem, so it is not reported.
  if (readJSONObjectFile(path, problem) || problem.empty()) return std::nullopt;
  return "The settings file " + path.string() + " could not be read: " + problem + ".";
}

Settings& Settings::shared() {
  static Settings settings;
  return settings;
}

// Touching the map here creates it and registers its reset hook as soon as the settings object
// exists.
Settings::Settings() { overrides(); }

// Letters and digits are uppercased and anything else becomes "_": "api.base-url" gives
// "LUMORA_API_BASE_URL".
std::string Settings::environmentName(std::string_view key) {
  std::string name = "LUMORA_";
  for (char c : key) {
    name += std::isalnum(static_cast<unsigned char>(c))
                ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                : '_';
  }
  return name;
}

std::optional<std::string> Settings::find(std::string_view key) const {
  // The outer optional says whether the key is overridden at all; the inner one is the override
  // itself.
  auto found = overrides().update([&](Overrides& map) -> std::optional<std::optional<std::string>> {
    auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
  });
  // An override stored as nothing still counts as found: it hides the environment and both files,
  // and the lookup returns nothing.
  if (found) return *found;
  if (const char* env = std::getenv(environmentName(key).c_str())) return std::string(env);
  if (auto v = fromFile(homeDirectory() / "settings.json", key)) return v;
  return fromFile(Bundle::main().resourcePath() / "settings" / "defaults.json", key);
}

std::string Settings::value(std::string_view key) const { return find(key).value_or(""); }

void Settings::setOverride(std::string_view key, std::optional<std::string> value) {
  overrides().update([&](Overrides& map) { map[std::string(key)] = std::move(value); });
}

// Only the length is shown, e.g. "<12 chars>", so the text itself never reaches the output.
std::string mask(std::string_view secret) {
  return "<" + std::to_string(secret.size()) + " chars>";
}

}  // namespace foundation
