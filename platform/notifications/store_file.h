#pragma once
// Where the host keeps what the system remembers between runs (permission answers, pending
// notification requests): small JSON files under the home folder's Library.
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace notifications::detail {

// <home>/Library/<relative>, the home being LUMORA_HOME or ~/.local/share/lumora.
std::filesystem::path libraryFile(const std::string& relative);

// The file's JSON object; an empty object when missing or unreadable. A file that is there but
// damaged is kept aside as <name>.damaged-<UTC date-time>.json, with one log line.
nlohmann::json readStore(const std::filesystem::path& path);
// Written through a temporary file and a rename, so a reader never sees half a file.
bool writeStore(const std::filesystem::path& path, const nlohmann::json& value);

}  // namespace notifications::detail
