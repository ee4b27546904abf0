// End to end: the console's history file in the home folder, read under a real terminal. What
// cannot be a history (a FIFO that would never be written, a link to an endless device or to a
// /proc file that claims to be empty, a folder, text of another kind) is kept aside with one
// line, and the console still answers `quit`.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/testing/temp_home.h"

namespace {

namespace fs = std::filesystem;

// The program on a terminal of its own: everything it writes is kept.
class TerminalRun {
 public:
  TerminalRun() {
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      const char* argv[] = {LUMORA_PROGRAM, "--network", "off", "--quiet", nullptr};
      ::execv(argv[0], const_cast<char* const*>(argv));
      ::_exit(127);
    }
  }
  ~TerminalRun() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  bool started() const { return pid_ > 0; }
  const std::string& output() const { return output_; }

  // Reads until `text` has come (true), the terminal closed or the limit passed.
  bool readUntil(const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (output_.find(text) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{master_, POLLIN, 0};
      int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      char buffer[4096];
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;  // EIO once the program has gone
      output_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

  void type(const std::string& text) { [[maybe_unused]] auto n = ::write(master_, text.data(), text.size()); }

  // The exit status once the program has ended within the limit, else -1 (it is then killed).
  int wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      readUntil("\x01never", std::chrono::milliseconds(50));
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  std::string output_;
};

size_t countOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST(ConsoleHistory, WhatCannotBeAHistoryIsKeptAsideWithOneLineAndTheConsoleAnswers) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* problem;
  } cases[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "it is not a regular file"},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "it is not a regular file"},
      // A regular file whose size reads 0 and whose reading goes on for hundreds of gigabytes.
      {"a link to /proc/self/pagemap", [](const fs::path& p) { fs::create_symlink("/proc/self/pagemap", p); },
       "it is larger than 16777216 bytes"},
      {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); },
       "it is a folder, not a file"},
      {"another kind of text", [](const fs::path& p) { std::ofstream(p) << "notes\n"; },
       "it is not a history"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::TempHome home;
    const fs::path history = home.path() / "console_history";
    c.make(history);
    TerminalRun run;
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.readUntil("lumora> ", std::chrono::seconds(60))) << run.output();
    run.type("quit\r");
    EXPECT_TRUE(run.readUntil("Lumora has quit.", std::chrono::seconds(60))) << run.output();
    EXPECT_EQ(run.wait(std::chrono::seconds(30)), 0) << run.output();

    EXPECT_EQ(countOf(run.output(), "The history file "), 1u) << run.output();
    EXPECT_NE(run.output().find(std::string("could not be read (") + c.problem +
                                "); it was kept as console_history.damaged-"),
              std::string::npos)
        << run.output();
    // What was there is kept beside; a fresh history holds the session's line.
    size_t kept = 0;
    for (const auto& entry : fs::directory_iterator(home.path()))
      kept += entry.path().filename().string().rfind("console_history.damaged-", 0) == 0;
    EXPECT_EQ(kept, 1u);
    std::ifstream fresh(history);
    std::string first, second;
    std::getline(fresh, first);
    std::getline(fresh, second);
    EXPECT_EQ(first, "_HiStOrY_V2_");
    EXPECT_EQ(second, "quit");
  }
}

// A history written by an earlier session is read back without a word and kept.
TEST(ConsoleHistory, AnEarlierSessionsHistoryIsReadWithoutALine) {
  ::testing::TempHome home;
  const fs::path history = home.path() / "console_history";
  std::ofstream(history) << "_HiStOrY_V2_\nscreen\n";
  TerminalRun run;
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.readUntil("lumora> ", std::chrono::seconds(60))) << run.output();
  run.type("quit\r");
  EXPECT_TRUE(run.readUntil("Lumora has quit.", std::chrono::seconds(60))) << run.output();
  EXPECT_EQ(run.wait(std::chrono::seconds(30)), 0) << run.output();
  EXPECT_EQ(run.output().find("The history file "), std::string::npos) << run.output();
  std::ifstream in(history);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "_HiStOrY_V2_\nscreen\nquit\n");
}

}  // namespace
