#include "platform/notifications/store_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/core/log.h"
#include "platform/foundation/damaged_file.h"
#include "platform/foundation/data.h"
#include "platform/foundation/json.h"

namespace notifications::detail {

std::filesystem::path libraryFile(const std::string& relative) {
  std::filesystem::path home;
  if (const char* env = std::getenv("LUMORA_HOME"); env && *env) {
    home = env;
  } else if (const char* user = std::getenv("HOME"); user && *user) {
    home = std::filesystem::path(user) / ".local/share/lumora";
  } else {
    home = std::filesystem::temp_directory_path() / "lumora";
  }
  return home / "Library" / relative;
}

nlohmann::json readStore(const std::filesystem::path& path) {
  std::string problem;
  nlohmann::json value;
  // The store is only ever written here, as a file: a link in its place is not followed. The open
  // is the only look, so nothing can be put in the file's place between a look and the read.
  int errorNumber = 0;
  auto bytes = foundation::readRegularFile(path, static_cast<std::int64_t>(foundation::kJSONMaximumBytes),
                                           errorNumber, foundation::FileLinks::refuse);
  if (!bytes) {
    if (errorNumber == ENOENT || errorNumber == ENOTDIR)
      return nlohmann::json::object();  // nothing decided yet
    problem = errorNumber == EFBIG ? "larger than " + std::to_string(foundation::kJSONMaximumBytes) + " bytes"
              : errorNumber == EINVAL || errorNumber == EISDIR || errorNumber == ELOOP ? "not a file"
                                                                                       : "cannot be opened";
  } else if (auto beyond = foundation::exceedsJSONLimits(
                 std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))) {
    problem = "not JSON (" + *beyond + ")";
  } else {
    value = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
      problem = "not JSON";
    else if (!value.is_object())
      problem = "not a set of keys";
  }
  if (problem.empty()) return value;
  // Kept beside under a new name, so the next answer cannot overwrite what it held.
  const auto aside = foundation::keepDamagedFileAside(path);
  if (!aside) {
    core::systemLog(path.string() + " could not be read (" + problem +
                    ") nor moved aside; nothing is decided.");
  } else {
    core::systemLog(path.string() + " could not be read (" + problem + "); it was kept as " +
                    aside->filename().string() + " and nothing is decided.");
  }
  return nlohmann::json::object();
}

bool writeStore(const std::filesystem::path& path, const nlohmann::json& value) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return false;
  auto temp = path;
  temp += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << value.dump(2);
    out.flush();
    if (!out) {
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return !ec;
}

}  // namespace notifications::detail
