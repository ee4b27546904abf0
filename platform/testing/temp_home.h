#pragma once
// A private home folder for one test: LUMORA_HOME points at a new folder that is removed at the end.
#include <filesystem>
#include <optional>
#include <string>

namespace testing {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::optional<std::string> previous_;
};

}  // namespace testing
