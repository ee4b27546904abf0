#include "platform/device/console_history.h"

#include <editline/readline.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/foundation/damaged_file.h"

namespace device {
namespace {

// The first line of every history file line editing writes.
constexpr char kHistoryCookie[] = "_HiStOrY_V2_\n";

// Why the file cannot be loaded, or nothing when it can (or there is none). When it can, `fd` is
// left open on it so that what is loaded is the file that was looked at.
std::optional<std::string> checkHistory(const std::filesystem::path& path, int& fd) {
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;  // a first session
    return std::string("it cannot be opened: ") + std::strerror(errno);
  }
  struct stat info {};
  std::optional<std::string> problem;
  if (::fstat(fd, &info) != 0) {
    problem = std::string("it cannot be opened: ") + std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    problem = "it is a folder, not a file";
  } else if (!S_ISREG(info.st_mode)) {
    problem = "it is not a regular file";
  } else if (info.st_size > kHistoryMaximumBytes) {
    problem = "it is larger than " + std::to_string(kHistoryMaximumBytes) + " bytes";
  } else if (info.st_size > 0) {
    char head[sizeof kHistoryCookie - 1] = {};
    ssize_t n = 0;
    do n = ::pread(fd, head, sizeof head, 0);
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof head) || std::memcmp(head, kHistoryCookie, sizeof head) != 0)
      problem = "it is not a history";
  }
  if (problem) {
    ::close(fd);
    fd = -1;
  }
  return problem;
}

}  // namespace

HistoryOpening openConsoleHistory(const std::filesystem::path& path) {
  HistoryOpening opening;
  int fd = -1;
  const auto problem = checkHistory(path, fd);
  if (!problem) {
    if (fd >= 0) {
      // Through the open descriptor: a file put in its place since the look is not read.
      const std::string opened = "/proc/self/fd/" + std::to_string(fd);
      read_history(opened.c_str());
      ::close(fd);
    }
    return opening;
  }
  const auto aside = foundation::keepDamagedFileAside(path);
  if (!aside) {
    opening.writable = false;
    opening.notice = "The history file " + path.string() + " could not be read (" + *problem +
                     ") nor moved aside; this session's history is not kept.";
  } else {
    opening.notice = "The history file " + path.string() + " could not be read (" + *problem +
                     "); it was kept as " + aside->filename().string() + " and a fresh history is started.";
  }
  return opening;
}

}  // namespace device
