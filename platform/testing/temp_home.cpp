/*
 * Creates a unique folder under the system temp directory and points LUMORA_HOME at it. On
 * destruction it restores or unsets the previous value and removes the folder with everything in
 * it.
 */
#include "platform/testing/temp_home.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace testing {

TempHome::TempHome() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "lumora-test-XXXXXX").string();
  char* made = ::mkdtemp(tmpl.data());
  // If mkdtemp fails, a fixed folder name under the temp directory is used instead.
  path_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path() / "lumora-test";
  if (const char* old = std::getenv("LUMORA_HOME")) previous_ = old;
  ::setenv("LUMORA_HOME", path_.c_str(), 1);
}

TempHome::~TempHome() {
  if (previous_) {
    ::setenv("LUMORA_HOME", previous_->c_str(), 1);
  } else {
    ::unsetenv("LUMORA_HOME");
  }
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace testing
