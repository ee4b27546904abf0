/*
 * Starts the program under test as a child whose standard output and error share one pipe and
 * whose standard input is a second pipe, then collects that output until a text appears or the
 * program ends. The constructor spawns the child and opens a pidfd for it. Every wait goes through
 * pump, the only reader: it appends to the buffer and records the end of output. readUntil and
 * finish both loop on pump against a deadline. finish reaps the child and sets pid_ to -1, so the
 * destructor afterwards only closes descriptors. runScript writes the script into the home, closes
 * input at once and calls finish.
 */
#include "program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace e2e {

// Trailing newlines are skipped first. For "a\nb\n\n", end is 2 (the 'b') and start is 1, so the
// result is "b"; empty or all-newline output gives "".
std::string Session::lastLine() const {
  size_t end = output.find_last_not_of("\n");
  if (end == std::string::npos) return {};
  size_t start = output.rfind('\n', end);
  return output.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

std::string Session::report() const {
  std::string how = timedOut ? "the program hung and was killed" : "the program ended with status " + std::to_string(status);
  return how + "; its output:\n" + output;
}

ProgramRun::ProgramRun(std::vector<std::string> args, std::vector<std::string> env) {
  int out[2];
  int in[2];
  // O_CLOEXEC keeps these ends out of the child, which still gets descriptors 0, 1 and 2 because
  // the dup2 copies lose the flag. If either pipe fails, no child is started and started() is
  // false.
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  if (::pipe2(in, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return;
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The given variables replace this process's ones of the same name.
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  // Given entries come first, and every inherited entry with the same name is dropped: with env
  // {"PATH=/x"}, the child's PATH is /x alone.
  std::vector<std::string> environment = env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const auto& given : env) replaced = replaced || nameOf(given) == nameOf(entry);
    if (!replaced) environment.push_back(std::move(entry));
  }
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv[0] must be a path to the program.
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(in[0]);
  // Because the child's ends were closed just above, a read sees the end of output once the child
  // and everything it started have closed theirs.
  outFd_ = out[0];
  inFd_ = in[1];
  if (spawned != 0) {
    output_ = std::string("cannot start ") + args[0] + ": " + std::strerror(spawned);
    return;
  }
  pid_ = pid;
  // The pidfd turns readable when the child exits. This tells an exit from a hang even while
  // descendants hold the output pipe open; if the open fails it is -1 and finish relies on
  // outputEnded_.
  pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

ProgramRun::~ProgramRun() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  closeInput();
  if (outFd_ >= 0) ::close(outFd_);
  if (pidFd_ >= 0) ::close(pidFd_);
}

bool ProgramRun::send(const std::string& text) {
  // A program that has ended fails the write instead of ending the test with SIGPIPE.
  static const bool ignored = [] { return ::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
  (void)ignored;
  size_t written = 0;
  while (inFd_ >= 0 && written < text.size()) {
    ssize_t n = ::write(inFd_, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return inFd_ >= 0;
}

void ProgramRun::closeInput() {
  if (inFd_ >= 0) ::close(inFd_);
  inFd_ = -1;
}

void ProgramRun::signal(int sig) {
  if (pid_ > 0) ::kill(pid_, sig);
}

// True means keep waiting: a timeout, an interruption or new data. Only a read of zero or an error
// ends the output, and every later call returns false at once.
bool ProgramRun::pump(std::chrono::steady_clock::time_point deadline) {
  if (outputEnded_) return false;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() < 0) left = std::chrono::milliseconds(0);
  pollfd p{outFd_, POLLIN, 0};
  int ready = ::poll(&p, 1, static_cast<int>(left.count()));
  if (ready < 0 && errno == EINTR) return true;
  if (ready <= 0) return true;
  char buffer[8192];
  ssize_t n = ::read(outFd_, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) {
    outputEnded_ = true;
    return false;
  }
  output_.append(buffer, static_cast<size_t>(n));
  return true;
}

bool ProgramRun::readUntil(const std::string& text, std::chrono::milliseconds limit, size_t from) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto found = [&] { return from <= output_.size() && output_.find(text, from) != std::string::npos; };
  while (!found()) {
    // Output that has ended and a passed deadline both end the loop; found() is checked once more
    // so text from the last read still counts.
    if (!pump(deadline) || std::chrono::steady_clock::now() >= deadline) return found();
  }
  return true;
}

Session ProgramRun::finish(std::chrono::milliseconds limit) {
  Session session;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The output ends when the program and everything it started have closed it.
  while (pump(deadline) && std::chrono::steady_clock::now() < deadline) {
  }
  // The output may end while the child still runs, so the pidfd is polled for what is left of the
  // deadline. A child that has still not exited is killed and marked as timed out.
  if (pid_ > 0) {
    bool ended = outputEnded_;
    if (pidFd_ >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{pidFd_, POLLIN, 0};
      ended = ::poll(&p, 1, static_cast<int>(std::max<long>(0, left.count()))) > 0;
    }
    if (!ended) {
      session.timedOut = true;
      ::kill(pid_, SIGKILL);
    }
    int wstatus = 0;
    ::waitpid(pid_, &wstatus, 0);
    pid_ = -1;
    // A child killed by SIGKILL (9) gives 137.
    session.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    // What was still in the pipe when it was killed.
    for (int i = 0; i < 1000 && pump(std::chrono::steady_clock::now()); ++i) {
    }
  }
  session.output = output_;
  return session;
}

Session runScript(const std::string& program, const std::string& home, const std::string& script,
                  std::vector<std::string> extraArgs, std::vector<std::string> env,
                  std::chrono::milliseconds limit) {
  std::string scriptFile = home + "/session.txt";
  std::ofstream(scriptFile) << script;
  std::vector<std::string> args = {program, "--script", scriptFile};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  env.push_back("LUMORA_HOME=" + home);
  ProgramRun run(std::move(args), std::move(env));
  // Input is closed at once, so commands come only from the script file.
  run.closeInput();
  return run.finish(limit);
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With the error_code form, a missing folder yields an empty list instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

bool browserInstalled() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  // Empty PATH entries are skipped instead of being read as the current directory.
  while (std::getline(dirs, dir, ':'))
    for (const char* name : {"chromium-headless-shell", "chromium", "chromium-browser"})
      if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace e2e
