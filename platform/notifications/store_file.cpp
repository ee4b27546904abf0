#include "platform/notifications/store_file.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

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
  std::ifstream in(path, std::ios::binary);
  if (!in) return nlohmann::json::object();
  std::stringstream text;
  text << in.rdbuf();
  auto value = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  return value.is_object() ? value : nlohmann::json::object();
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
