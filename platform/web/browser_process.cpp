#include "platform/web/browser_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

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

bool isExecutable(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0;
}

struct Account {
  uid_t uid = 0;
  gid_t gid = 0;
};

std::optional<Account> lookUpUser(const char* name) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwnam_r(name, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
  if (found->pw_uid == 0) return std::nullopt;  // never a second root
  return Account{found->pw_uid, found->pw_gid};
}

std::string describeExit(int status) {
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  return "ended";
}

// Parent of every process, read from /proc (ids as this program's namespace sees them).
std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> result;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // Fields after the command name (which may hold blanks) start after the last ')'.
    auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 > line.size()) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    long ppid = 0;
    rest >> state >> ppid;
    result[static_cast<pid_t>(std::stol(name))] = static_cast<pid_t>(ppid);
  }
  return result;
}

constexpr const char* kProfilePrefix = "lumora-browser-";

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::filesystem::path BrowserProcess::resolveWrapper(const std::filesystem::path& executable) {
  std::ifstream in(executable, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || line.rfind("#!", 0) != 0) return executable;
  std::optional<std::filesystem::path> target;
  size_t read = line.size();
  while (std::getline(in, line)) {
    read += line.size() + 1;
    if (read > 4096) return executable;  // not the one-line kind
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    if (target) return executable;  // more than one command
    if (line.rfind("exec ", 0) == 0) line = trimmed(line.substr(5));
    const auto blank = line.find(' ');
    if (blank == std::string::npos || trimmed(line.substr(blank)) != "\"$@\"") return executable;
    const std::filesystem::path program = line.substr(0, blank);
    if (!program.is_absolute() || !isExecutable(program)) return executable;
    target = program;
  }
  return target.value_or(executable);
}

void BrowserProcess::removeStaleProfiles(const std::filesystem::path& parent, uid_t owner) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(parent, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kProfilePrefix, 0) != 0) continue;
    // lumora-browser-<pid of the program>-XXXXXX
    const std::string rest = name.substr(std::strlen(kProfilePrefix));
    const auto dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash) continue;
    const pid_t program = static_cast<pid_t>(std::strtol(rest.substr(0, dash).c_str(), nullptr, 10));
    if (program <= 0 || program == getpid() || kill(program, 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != owner) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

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
                           Receiver receiver, Closed closed, std::string* error, BrowserOptions options) {
  stop();
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    std::error_code ec;
    if (!profile_.empty()) std::filesystem::remove_all(profile_, ec);
    profile_.clear();
    return false;
  };
  // Root never runs a browser: a page that escaped its renderer would own the machine.
  std::optional<Account> account;
  if (geteuid() == 0) {
    account = lookUpUser(kBrowserUser);
    if (!account) {
      return fail(std::string("running as root needs the system user ") + kBrowserUser +
                  ", which scripts/install-deps.sh makes");
    }
  }
  std::error_code ec;
  const std::filesystem::path parent = account ? std::filesystem::temp_directory_path(ec) : profileParent;
  std::filesystem::create_directories(parent, ec);
  removeStaleProfiles(parent, account ? account->uid : geteuid());
  // Named for this program, so the next start can tell a folder whose program has ended.
  std::string pattern = (parent / (kProfilePrefix + std::to_string(getpid()) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return fail("cannot make the browser profile folder");
  profile_ = pattern;  // mkdtemp makes it private (0700)
  if (account && chown(profile_.c_str(), account->uid, account->gid) != 0) {
    return fail("cannot give the browser its profile folder");
  }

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

  const std::filesystem::path program = resolveWrapper(executable);
  std::vector<std::string> args = {program.string(),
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
                                   // Every site in its own renderer, whatever the build's default.
                                   "--site-per-process",
                                   // Every view's page is on the phone's screen: none is put in
                                   // the background, its frames and input held back.
                                   "--disable-renderer-backgrounding",
                                   "--disable-background-timer-throttling",
                                   "--disable-backgrounding-occluded-windows"};
  if (!options.sandbox) args.push_back("--no-sandbox");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The browser's own home is its profile folder, so nothing lands in the caller's home.
  std::vector<std::string> envText;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    if (account && (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_", 0) == 0)) continue;
    envText.emplace_back(entry);
  }
  if (account) {
    envText.push_back("HOME=" + profile_.string());
    // Its runtime files (the sound server's among them) go with the profile too, not into a
    // pulse-… folder of the system's temporary folder that nothing removes.
    envText.push_back("XDG_RUNTIME_DIR=" + profile_.string());
  }
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Everything the child needs is prepared before fork: between fork and exec it only makes
  // system calls.
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  const char* file = program.c_str();
  pid_t pid = fork();
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGCHLD}) signal(sig, SIG_DFL);
    // Its own process group, so stop() can end the helpers it starts too.
    setpgid(0, 0);
    if (devNull < 0 || dup2(devNull, 0) < 0 || dup2(devNull, 1) < 0 || dup2(devNull, 2) < 0) _exit(126);
    if (dup2(theirsIn, 3) < 0 || dup2(theirsOut, 4) < 0) _exit(126);
    if (account) {
      if (setgroups(0, nullptr) != 0 || setresgid(account->gid, account->gid, account->gid) != 0 ||
          setresuid(account->uid, account->uid, account->uid) != 0) {
        _exit(126);
      }
      if (setuid(0) == 0) _exit(126);  // the drop must be for good
    }
    execve(file, argv.data(), envp.data());
    _exit(127);
  }
  const int forkErrno = errno;
  if (devNull >= 0) close(devNull);
  close(theirsIn);
  close(theirsOut);
  if (pid < 0) {
    close(ours);
    close(fromBrowser);
    return fail(std::string("cannot start the browser: ") + std::strerror(forkErrno));
  }
  pid_ = pid;
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  pipe_.open(ours, fromBrowser, ended, std::move(receiver), std::move(closed));
  return true;
}

std::string BrowserProcess::stop(std::chrono::steady_clock::time_point deadline) {
  if (pid_ < 0) return {};
  pipe_.silence();
  if (pipe_.isOpen()) pipe_.send(R"({"id":2147483000,"method":"Browser.close"})");
  // Give the browser a moment to close by itself (it writes its profile), then end the group.
  int status = 0;
  bool reaped = false;
  auto until = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(3));
  for (;;) {
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_ || (done < 0 && errno == ECHILD)) {
      reaped = done == pid_;
      break;
    }
    if (std::chrono::steady_clock::now() >= until) break;
    poll(nullptr, 0, 10);
  }
  const auto helpers = processes();
  kill(-pid_, SIGKILL);
  for (pid_t helper : helpers) kill(helper, SIGKILL);
  if (!reaped && waitpid(pid_, &status, 0) == pid_) reaped = true;
  pipe_.close();
  pid_ = -1;
  std::error_code ec;
  if (!profile_.empty()) std::filesystem::remove_all(profile_, ec);
  profile_.clear();
  return reaped ? describeExit(status) : "ended";
}

std::vector<pid_t> BrowserProcess::processes() const {
  if (pid_ < 0) return {};
  const auto parentOf = parents();
  std::vector<pid_t> found = {pid_};
  // Each pass adds the children of what was found; the tree is a few levels deep.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, ppid] : parentOf) {
      if (std::find(found.begin(), found.end(), ppid) != found.end() &&
          std::find(found.begin(), found.end(), pid) == found.end()) {
        found.push_back(pid);
        grew = true;
      }
    }
  }
  return found;
}

size_t BrowserProcess::proportionalBytes() const {
  size_t total = 0;
  for (pid_t pid : processes()) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    size_t kib = 0;
    std::string line;
    while (std::getline(rollup, line)) {
      std::istringstream fields(line);
      if (fields >> key >> kib && key == "Pss:") {
        total += kib * 1024;
        break;
      }
    }
  }
  return total;
}

}  // namespace web
