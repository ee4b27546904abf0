/*
 * Turns the program's argument list into LaunchOptions and checks a script path before it is used.
 * parseLaunchOptions reads the arguments once and keeps only the first error it meets. The caller
 * then decides whether to print kLaunchUsage or that error. checkScript returns an empty string
 * when the file can be run, or a line saying why it cannot.
 */
#include "platform/device/launch_options.h"

#include <unistd.h>

#include <filesystem>

namespace device {

LaunchOptions parseLaunchOptions(const std::vector<std::string>& args) {
  LaunchOptions o;
  // Only the first refusal is kept; later bad options are still read but leave the message as it
  // was.
  auto refuse = [&o](const std::string& message) {
    if (o.error.empty()) o.error = message;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string name = arg, value;
    bool inlineValue = false;
    // Only an argument starting with "--" is split, at its first '='. For example, "--network=on"
    // gives name "--network" and value "on", while "-h=x" stays whole and is refused as unknown.
    if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inlineValue = true;
    }
    // Uses the inline value if there is one, otherwise takes the next argument as the value. It
    // returns false at the end of the list, so a trailing "--script" is refused.
    auto takeValue = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    // Flags refuse an inline value: "--quiet=1" matches no branch and is reported as unknown
    // option '--quiet'.
    if ((name == "--help" || name == "-h") && !inlineValue) {
      o.help = true;
    } else if (name == "--quiet" && !inlineValue) {
      o.quiet = true;
    } else if (name == "--window" && !inlineValue) {
      o.window = true;
    } else if (name == "--script") {
      if (!takeValue() || value.empty()) refuse("--script takes a file");
      else o.script = value;
    } else if (name == "--network") {
      // A value other than on or off is refused after it has been taken. So in "--network maybe
      // --quiet", "--quiet" is still read next as its own option.
      if (takeValue() && (value == "on" || value == "off")) o.network = value == "on";
      else refuse("--network takes on or off");
    } else {
      refuse("unknown option '" + name + "'");
    }
  }
  return o;
}

std::string checkScript(const std::string& path) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  // Any error from the status call counts as the script not existing.
  if (ec || !std::filesystem::exists(status)) return "the script '" + path + "' does not exist";
  if (!std::filesystem::is_regular_file(status)) return "the script '" + path + "' is not a regular file";
  // Checked last, after the type checks, so each message names the first thing that is wrong.
  if (::access(path.c_str(), R_OK) != 0) return "cannot read the script '" + path + "'";
  return "";
}

const char* const kLaunchUsage =
    "usage: lumora [--script FILE] [--network on|off] [--quiet] [--window]\n"
    "  Runs Lumora on the device console. Without --script, commands are read from the terminal\n"
    "  (or from standard input when it is not a terminal). Type 'help' for the commands.\n"
    "  --network on|off starts with the network forced on or off (as the 'network' command does);\n"
    "  without it the host's own connection counts.\n"
    "  --quiet starts with the app's log lines off (as 'log off' does).\n"
    "  --window also shows the screen live in a window, where a click taps and a drag swipes.\n";

}  // namespace device
