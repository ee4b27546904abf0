#include "platform/web/browser_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/foundation/settings.h"

extern char** environ;

namespace web {
namespace {

// Moves a descriptor above the ones the browser expects, so dup2 onto 3 and 4 always copies.
int moveHigh(int fd) {
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return high;
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

bool isExecutable(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::filesystem::path> BrowserProcess::findExecutable() {
  if (auto configured = foundation::Settings::shared().find("web_browser"); configured && !configured->empty()) {
    if (isExecutable(*configured)) return std::filesystem::path(*configured);
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (const char* name : {"chromium-headless-shell", "chromium", "chromium-browser"}) {
    std::stringstream stream(dirs);
    std::string dir;
    while (std::getline(stream, dir, ':')) {
      if (dir.empty()) continue;
      auto candidate = std::filesystem::path(dir) / name;
      if (isExecutable(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

BrowserProcess::~BrowserProcess() { stop(); }

bool BrowserProcess::start(const std::filesystem::path& executable, const std::filesystem::path& profileParent,
                           Receiver receiver, Closed closed, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::error_code ec;
  std::filesystem::create_directories(profileParent, ec);
  std::string pattern = (profileParent / "browser-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return fail("cannot make the browser profile folder");
  profile_ = pattern;  // mkdtemp makes it private (0700)

  int commands[2];
  int events[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commands) != 0) return fail(std::strerror(errno));
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, events) != 0) {
    close(commands[0]);
    close(commands[1]);
    return fail(std::strerror(errno));
  }
  int ours = moveHigh(commands[0]), theirsIn = moveHigh(commands[1]);
  int theirsOut = moveHigh(events[0]), fromBrowser = moveHigh(events[1]);

  std::vector<std::string> args = {executable.string(),
                                   "--headless",
                                   "--remote-debugging-pipe",
                                   "--user-data-dir=" + profile_.string(),
                                   "--no-first-run",
                                   "--no-default-browser-check",
                                   "--disable-gpu",
                                   "--mute-audio",
                                   "--hide-scrollbars",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   // Pages may start media themselves; every view here allows it.
                                   "--autoplay-policy=no-user-gesture-required",
                                   // All frames of a view in one renderer, so one session sees them.
                                   "--disable-features=IsolateOrigins,site-per-process"};
  if (geteuid() == 0) {
    core::systemLog("Web view: running as root, so the browser's sandbox is turned off");
    args.push_back("--no-sandbox");
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, theirsIn, 3);
  posix_spawn_file_actions_adddup2(&actions, theirsOut, 4);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Its own process group, so stop() can end the helpers it starts too.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, executable.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(theirsIn);
  close(theirsOut);
  if (rc != 0) {
    close(ours);
    close(fromBrowser);
    std::filesystem::remove_all(profile_, ec);
    return fail(std::string("cannot start the browser: ") + std::strerror(rc));
  }
  pid_ = pid;
  stopping_ = false;
  writeFd_ = ours;
  readFd_ = fromBrowser;
  int wake[2];
  if (pipe2(wake, O_CLOEXEC) == 0) {
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
  }
  running_ = true;
  reader_ = std::thread([this, receiver = std::move(receiver), closed = std::move(closed)]() mutable {
    readLoop(std::move(receiver), std::move(closed));
  });
  return true;
}

bool BrowserProcess::send(const std::string& message) {
  std::lock_guard lock(writeMutex_);
  if (writeFd_ < 0) return false;
  std::string framed = message;
  framed.push_back('\0');
  size_t sent = 0;
  while (sent < framed.size()) {
    ssize_t n = ::send(writeFd_, framed.data() + sent, framed.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  return true;
}

void BrowserProcess::readLoop(Receiver receiver, Closed closed) {
  std::string buffer;
  std::vector<char> chunk(1 << 16);
  for (;;) {
    pollfd fds[2] = {{readFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    int n = poll(fds, wakeRead_ >= 0 ? 2 : 1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (wakeRead_ >= 0 && (fds[1].revents & POLLIN)) break;
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    ssize_t got = read(readFd_, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    buffer.append(chunk.data(), static_cast<size_t>(got));
    size_t start = 0;
    for (size_t end; (end = buffer.find('\0', start)) != std::string::npos; start = end + 1) {
      if (!stopping_) receiver(buffer.substr(start, end - start));
    }
    buffer.erase(0, start);
  }
  running_ = false;
  if (closed && !stopping_) closed();
}

void BrowserProcess::stop(std::chrono::steady_clock::time_point deadline) {
  if (pid_ < 0) return;
  stopping_ = true;
  send(R"({"id":2147483000,"method":"Browser.close"})");
  // Give the browser a moment to close by itself (it writes its profile), then end the group.
  int status = 0;
  bool reaped = false;
  auto until = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(3));
  while (std::chrono::steady_clock::now() < until) {
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_ || (done < 0 && errno == ECHILD)) {
      reaped = true;
      break;
    }
    poll(nullptr, 0, 20);
  }
  kill(-pid_, SIGKILL);
  if (!reaped) waitpid(pid_, &status, 0);
  if (wakeWrite_ >= 0) {
    char byte = 1;
    (void)!write(wakeWrite_, &byte, 1);
  }
  if (reader_.joinable()) reader_.join();
  {
    std::lock_guard lock(writeMutex_);
    closeFd(writeFd_);
  }
  closeFd(readFd_);
  closeFd(wakeRead_);
  closeFd(wakeWrite_);
  pid_ = -1;
  running_ = false;
  std::error_code ec;
  if (!profile_.empty()) std::filesystem::remove_all(profile_, ec);
  profile_.clear();
}

size_t BrowserProcess::residentBytes() const {
  if (pid_ < 0) return 0;
  size_t total = 0;
  long page = sysconf(_SC_PAGESIZE);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // Fields after the command name (which may hold blanks) start after the last ')'.
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    long ppid = 0, pgrp = 0;
    rest >> state >> ppid >> pgrp;
    if (pgrp != pid_) continue;
    std::ifstream statm(entry.path() / "statm");
    long size = 0, resident = 0;
    if (statm >> size >> resident) total += static_cast<size_t>(resident) * static_cast<size_t>(page);
  }
  return total;
}

}  // namespace web
