#pragma once
// UserDefaults: one JSON file under the home folder (Library/Preferences/defaults.json), written
// atomically on every change and safe to use from any thread. It is read on first use after a
// reset, so each test sees its own home folder.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/json.h"

namespace foundation {

class UserDefaults {
 public:
  static UserDefaults& standard();

  // Absent -> false / 0 / 0.0 / nothing, as the platform answers.
  bool boolForKey(std::string_view key) const;
  std::int64_t integerForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  std::optional<std::string> stringForKey(std::string_view key) const;
  std::optional<JSONValue> objectForKey(std::string_view key) const;

  void set(bool value, std::string_view key);
  void set(int value, std::string_view key);
  void set(long value, std::string_view key);
  void set(long long value, std::string_view key);
  void set(double value, std::string_view key);
  void set(const char* value, std::string_view key);
  void set(const std::string& value, std::string_view key);
  void setObject(const JSONValue& value, std::string_view key);
  void removeObject(std::string_view key);

  // Forgets what was read; the next access reads the file of the current home folder again.
  void reload();
  // The file of the current home folder.
  static std::filesystem::path storePath();

 private:
  UserDefaults();
  void ensureLoaded() const;
  void store(std::string_view key, std::optional<JSONValue> value);

  mutable std::mutex mutex_;
  mutable bool loaded_ = false;
  mutable JSONValue values_;
};

}  // namespace foundation
