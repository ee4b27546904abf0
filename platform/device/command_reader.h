#pragma once
// Reads console commands on its own thread: from the terminal with line editing and history
// (libedit), or line by line from a script or a pipe. Each line goes to the handler, which runs
// the command and returns when it is done; the reader never touches the app itself.
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <string>

#include "platform/device/console_output.h"

namespace device {

struct LineOutcome {
  bool ok = true;     // false: the command failed
  bool quit = false;  // stop reading
};

using LineHandler = std::function<LineOutcome(const std::string& line)>;

// Script mode: runs lines in order, echoing each as "> line", and stops at the first failure, or
// before the next line once `stopRequested` says so. Returns 0 when every command succeeded, 1
// after a failure.
int runScript(std::istream& in, ConsoleOutput& output, const LineHandler& handler,
              const std::function<bool()>& stopRequested = nullptr);

// Standard input that is not a terminal (a pipe), read so that interrupt() ends the reading at
// once: a pipe that stays open must not hold the program after the app has quit.
class PipeInput {
 public:
  explicit PipeInput(int fd);
  ~PipeInput();
  PipeInput(const PipeInput&) = delete;
  PipeInput& operator=(const PipeInput&) = delete;

  std::istream& stream();
  // Any thread: the stream ends as if the pipe had closed.
  void interrupt();

 private:
  struct Buffer;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::istream> stream_;
};

// Terminal mode: a prompt with line editing; history is kept in `historyFile`. Also ends when
// `stopRequested` says so after text was written (the app stopped on its own). Returns 0.
int runTerminal(ConsoleOutput& output, const std::filesystem::path& historyFile, const LineHandler& handler,
                const std::function<bool()>& stopRequested);

}  // namespace device
