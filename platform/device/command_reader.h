#pragma once
// Reads console commands on its own thread: from the terminal with line editing and history
// (libedit), or line by line from a script or a pipe. Each line goes to the handler, which runs
// the command and returns when it is done; the reader never touches the app itself.
#include <filesystem>
#include <functional>
#include <istream>
#include <string>

#include "platform/device/console_output.h"

namespace device {

struct LineOutcome {
  bool ok = true;     // false: the command failed
  bool quit = false;  // stop reading
};

using LineHandler = std::function<LineOutcome(const std::string& line)>;

// Script mode: runs lines in order, echoing each as "> line", and stops at the first failure.
// Returns 0 when every command succeeded, 1 after a failure.
int runScript(std::istream& in, ConsoleOutput& output, const LineHandler& handler);

// Terminal mode: a prompt with line editing; history is kept in `historyFile`. Also ends when
// `stopRequested` says so after text was written (the app stopped on its own). Returns 0.
int runTerminal(ConsoleOutput& output, const std::filesystem::path& historyFile, const LineHandler& handler,
                const std::function<bool()>& stopRequested);

}  // namespace device
