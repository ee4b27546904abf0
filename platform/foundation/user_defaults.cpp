/*
 * Keeps one process-wide set of preferences as a JSON object in memory, mirrored to a file under
 * the current home folder. Every getter and setter takes the mutex, calls ensureLoaded to read the
 * file lazily on first use after construction or reload, then reads or changes the object. Each
 * change rewrites the whole file. A reset hook calls reload, so the next access reads the new home
 * folder's file. Getters convert between booleans, numbers and strings, so a value stored as one
 * type can be read as another.
 */
#include "platform/foundation/user_defaults.h"

#include <cctype>
#include <cstdlib>
#include <system_error>


#include "platform/core/log.h"
#include "platform/core/module_state.h"
#include "platform/foundation/damaged_file.h"
#include "platform/foundation/data.h"
#include "platform/foundation/file_manager.h"

namespace foundation {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

UserDefaults& UserDefaults::standard() {
  // Built once on the first call and never destroyed, so the reset hook is registered exactly once
  // and the pointer it captures stays valid.
  static UserDefaults* defaults = [] {
    auto* made = new UserDefaults();
    // Each run (each test) reads the file of its own home folder.
    core::registerResetHook([made] { made->reload(); });
    return made;
  }();
  return *defaults;
}

UserDefaults::UserDefaults() : values_(JSONValue::object()) {}

std::filesystem::path UserDefaults::storePath() {
  return homeDirectory() / "Library" / "Preferences" / "defaults.json";
}

void UserDefaults::reload() {
  std::lock_guard lock(mutex_);
  loaded_ = false;
  values_ = JSONValue::object();
}

// The caller must hold mutex_. loaded_ is set before the read, so a missing or damaged file is not
// read again on every access. values_ is emptied first, so any failure leaves the defaults.
void UserDefaults::ensureLoaded() const {
  if (loaded_) return;
  loaded_ = true;
  values_ = JSONValue::object();
  const std::filesystem::path path = storePath();
  std::string problem;
  if (auto stored = readJSONObjectFile(path, problem)) {
    values_ = std::move(*stored);
    return;
  }
  if (problem.empty()) return;  // a new user
  // A damaged file is kept beside under a new name, so the next save cannot overwrite what it held.
  const auto aside = keepDamagedFileAside(path);
  if (!aside) {
    core::systemLog("UserDefaults: " + path.string() + " could not be read (" + problem +
                    ") nor moved aside; starting from the defaults.");
    return;
  }
  core::systemLog("UserDefaults: " + path.string() + " could not be read (" + problem + "); it was kept as " +
                  aside->filename().string() + " and the app starts from the defaults.");
}

bool UserDefaults::boolForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  ensureLoaded();
  auto it = values_.find(std::string(key));
  if (it == values_.end()) return false;
  if (it->is_boolean()) return it->get<bool>();
  // Any non-zero number counts as true, so 0.5 reads as true.
  if (it->is_number()) return it->get<double>() != 0;
  if (it->is_string()) {
    std::string s = lower(it->get<std::string>());
    // After lowering, "YES" matches "yes"; "2" gives atoll 2 and so true; "no", "false" and "abc"
    // all give atoll 0 and so false.
    return s == "true" || s == "yes" || std::atoll(s.c_str()) != 0;
  }
  return false;
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  ensureLoaded();
  auto it = values_.find(std::string(key));
  if (it == values_.end()) return 0;
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  if (it->is_number_integer() || it->is_number_unsigned()) return it->get<std::int64_t>();
  // Floats are truncated toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (it->is_number_float()) return static_cast<std::int64_t>(it->get<double>());
  // atoll reads only the leading digits: "42abc" gives 42 and "abc" gives 0.
  if (it->is_string()) return std::atoll(it->get<std::string>().c_str());
  return 0;
}

double UserDefaults::doubleForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  ensureLoaded();
  auto it = values_.find(std::string(key));
  if (it == values_.end()) return 0;
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) return std::atof(it->get<std::string>().c_str());
  return 0;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  ensureLoaded();
  auto it = values_.find(std::string(key));
  if (it == values_.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  // A number comes back as its JSON text, so 3 gives "3". Booleans, arrays and objects give
  // nothing.
  if (it->is_number()) return it->dump();
  return std::nullopt;
}

std::optional<JSONValue> UserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  ensureLoaded();
  auto it = values_.find(std::string(key));
  if (it == values_.end()) return std::nullopt;
  // Returns a copy of whatever value is stored under the key, of any JSON type.
  return *it;
}

void UserDefaults::set(bool value, std::string_view key) { store(key, JSONValue(value)); }
void UserDefaults::set(int value, std::string_view key) { store(key, JSONValue(value)); }
void UserDefaults::set(long value, std::string_view key) { store(key, JSONValue(value)); }
void UserDefaults::set(long long value, std::string_view key) { store(key, JSONValue(value)); }
void UserDefaults::set(double value, std::string_view key) { store(key, JSONValue(value)); }
void UserDefaults::set(const char* value, std::string_view key) {
  // A null pointer removes the key instead of storing an empty string.
  store(key, value ? std::optional<JSONValue>(JSONValue(value)) : std::nullopt);
}
void UserDefaults::set(const std::string& value, std::string_view key) {
  store(key, JSONValue(value));
}
void UserDefaults::setObject(const JSONValue& value, std::string_view key) {
  // A JSON null also removes the key, so null is never stored as a value.
  store(key, value.is_null() ? std::nullopt : std::optional<JSONValue>(value));
}
void UserDefaults::removeObject(std::string_view key) { store(key, std::nullopt); }

// Every setter and removeObject ends here. The change in memory and the rewrite of the file happen
// within one hold of the lock, so readers never see a value the file lacks.
void UserDefaults::store(std::string_view key, std::optional<JSONValue> value) {
  std::lock_guard lock(mutex_);
  ensureLoaded();
  if (value) {
    values_[std::string(key)] = std::move(*value);
  } else {
    // Erasing a key that is absent changes nothing, but the file is still rewritten.
    values_.erase(std::string(key));
  }
  std::filesystem::path path = storePath();
  std::error_code ec;
  // A failure to create the folder is only recorded in ec; the write below is attempted anyway.
  std::filesystem::create_directories(path.parent_path(), ec);
  // Invalid UTF-8 in a text is replaced rather than losing the whole file.
  std::string text = values_.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace);
  // Written under the lock, so two writers never interleave; the rename makes it all-or-nothing.
  writeData(toData(text), URL::fileURL(path), WritingOptions::atomic);
}

}  // namespace foundation
