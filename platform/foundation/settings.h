#pragma once
// Service hosts, keys and identifiers, by key, in three layers (later wins): the shipped defaults
// (resources/settings/defaults.json), settings.json in the home folder, and the environment variable
// LUMORA_<KEY> ("config_base_url" -> LUMORA_CONFIG_BASE_URL). Read fresh on every call.
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

namespace setting {
inline constexpr const char* kConfigBaseUrl = "config_base_url";
inline constexpr const char* kConfigBearerToken = "config_bearer_token";
inline constexpr const char* kConfigAppId = "config_app_id";
inline constexpr const char* kSearchApiBaseUrl = "search_api_base_url";
inline constexpr const char* kSearchApiKey = "search_api_key";
inline constexpr const char* kDownloadApiBaseUrl = "download_api_base_url";
inline constexpr const char* kDownloadApiHost = "download_api_host";
inline constexpr const char* kStoreAppId = "store_app_id";
inline constexpr const char* kSearchEngineBaseUrl = "search_engine_base_url";
inline constexpr const char* kAppVersion = "app_version";
// Bytes a data task may hold for one reply, counted after decompression.
inline constexpr const char* kMaximumReplyBytes = "maximum_reply_bytes";
}  // namespace setting

class Settings {
 public:
  static Settings& shared();

  // Nothing when no layer has the key.
  std::optional<std::string> find(std::string_view key) const;
  // The empty text when no layer has the key.
  std::string value(std::string_view key) const;
  // A value set here wins over every layer until the next reset (tests).
  void setOverride(std::string_view key, std::optional<std::string> value);

  static std::string environmentName(std::string_view key);

 private:
  Settings();
};

// Why the home folder's settings.json cannot be used (it cannot be read, is not JSON, or is not a
// set of keys), naming the file; nothing when it is absent or sound. Its keys are then not read.
std::optional<std::string> settingsFileProblem();

// For logs: a secret shows only its length, e.g. "<32 chars>".
std::string mask(std::string_view secret);

}  // namespace foundation
