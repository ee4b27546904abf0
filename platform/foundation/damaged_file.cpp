/*
 * Renames an unreadable file aside under a name stamped with the current UTC time, adding -2, -3
 * and so on while that name is taken.
 */
#include "platform/foundation/damaged_file.h"

#include <time.h>

#include <chrono>
#include <ctime>
#include <string>
#include <system_error>

namespace foundation {

std::optional<std::filesystem::path> keepDamagedFileAside(const std::filesystem::path& path) {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  const std::string base = path.stem().string() + ".damaged-" + stamp;
  std::filesystem::path aside = path.parent_path() / (base + path.extension().string());
  std::error_code ec;
  // symlink_status makes a dangling link count as taken; a status that cannot be read counts as
  // free and ends the search.
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++n)
    aside = path.parent_path() / (base + "-" + std::to_string(n) + path.extension().string());
  std::filesystem::rename(path, aside, ec);
  if (ec) return std::nullopt;
  return aside;
}

}  // namespace foundation
