#pragma once
// The program's command-line options: read before anything starts, so a bad option leaves with
// status 2 and its name, and nothing else happens.
#include <optional>
#include <string>
#include <vector>

namespace device {

struct LaunchOptions {
  std::optional<std::string> script;
  std::optional<bool> network;
  bool quiet = false;
  bool window = false;
  bool help = false;
  std::string error;  // the first bad option, named; empty when all are good
};

// "--name=value" and "--name value" are the same option. Arguments exclude the program's name.
LaunchOptions parseLaunchOptions(const std::vector<std::string>& args);

// The script must be a regular file that can be read: "" or why not.
std::string checkScript(const std::string& path);

extern const char* const kLaunchUsage;

}  // namespace device
