#pragma once
// Runs the `lumora` program as a child with its output on a pipe, for end-to-end tests. Every wait
// has a real-time limit: a program that hangs is killed and its output kept for the report, so a
// hang fails one test quickly instead of holding the whole run.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

struct Session {
  int status = -1;        // exit status, or 128 + signal
  bool timedOut = false;  // killed after the limit
  std::string output;     // standard output and error together
  bool contains(const std::string& text) const { return output.find(text) != std::string::npos; }
  // Whether `first` shows up before `second`.
  bool inOrder(const std::string& first, const std::string& second) const {
    auto a = output.find(first);
    return a != std::string::npos && output.find(second, a + first.size()) != std::string::npos;
  }
  // The output's last non-empty line.
  std::string lastLine() const;
  // What a test failure prints: how it ended, then the whole output.
  std::string report() const;
};

class ProgramRun {
 public:
  // Starts `args` (args[0] is the program) with `env` added to this process's environment.
  // Standard input is a pipe the test holds open (closeInput() ends it).
  ProgramRun(std::vector<std::string> args, std::vector<std::string> env = {});
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool started() const { return pid_ > 0; }
  // Writes `text` to the program's standard input (commands, one a line); false once it is closed.
  bool send(const std::string& text);
  void closeInput();
  // Reads output until `text` has appeared at or after `from` (true), or the program ended or the
  // limit passed.
  bool readUntil(const std::string& text, std::chrono::milliseconds limit, size_t from = 0);
  // How much output has been read so far (a `from` for what comes next).
  size_t outputSize() const { return output_.size(); }
  void signal(int sig);
  // Reads the rest of the output and waits for the end; after `limit` the program is killed.
  Session finish(std::chrono::milliseconds limit);

 private:
  // Reads what is there, waiting at most until `deadline`. False once the output has ended.
  bool pump(std::chrono::steady_clock::time_point deadline);

  int pid_ = -1;
  int pidFd_ = -1;
  int outFd_ = -1;
  int inFd_ = -1;
  bool outputEnded_ = false;
  std::string output_;
};

// Runs `program --script <file>` on `script` in `home` and waits (with the limit) for the end.
Session runScript(const std::string& program, const std::string& home, const std::string& script,
                  std::vector<std::string> extraArgs = {}, std::vector<std::string> env = {},
                  std::chrono::milliseconds limit = std::chrono::seconds(60));

// The regular files in a folder (none when it is missing).
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder);

// Whether a browser for the web views is on PATH (as the program looks for one).
bool browserInstalled();

// The start on a home whose policies were accepted on an earlier run: the splash goes straight to
// the tabs, with the notification and tracking questions allowed on the way.
inline constexpr const char* kStartToHome =
    "expect permission: notifications\n"
    "allow\n"
    "wait 5\n"
    "expect HomeVC\n"
    "expect permission: tracking\n"
    "allow\n"
    "expect HomeVC\n";

}  // namespace e2e
