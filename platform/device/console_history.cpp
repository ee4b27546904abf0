#include "platform/device/console_history.h"

#include <editline/readline.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/foundation/damaged_file.h"
#include "platform/foundation/data.h"

namespace device {
namespace {

// The first line of every history file line editing writes.
constexpr char kHistoryCookie[] = "_HiStOrY_V2_\n";

bool writeAll(int fd, const foundation::Data& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

// Line editing reads a history only by name: it is given a copy in memory of the bytes that were
// checked, so what it reads is neither larger nor other than what was looked at.
void loadHistory(const foundation::Data& bytes) {
  const int copy = ::memfd_create("console_history", MFD_CLOEXEC);
  if (copy < 0) return;
  if (writeAll(copy, bytes)) {
    const std::string opened = "/proc/self/fd/" + std::to_string(copy);
    read_history(opened.c_str());
  }
  ::close(copy);
}

}  // namespace

HistoryOpening openConsoleHistory(const std::filesystem::path& path) {
  HistoryOpening opening;
  int errorNumber = 0;
  const auto bytes = foundation::readRegularFile(path, kHistoryMaximumBytes, errorNumber);
  std::string problem;
  if (!bytes) {
    problem = foundation::unreadableFileCause(errorNumber, kHistoryMaximumBytes);
    if (problem.empty()) return opening;  // a first session
  } else if (!bytes->empty() &&
             (bytes->size() < sizeof kHistoryCookie - 1 ||
              std::memcmp(bytes->data(), kHistoryCookie, sizeof kHistoryCookie - 1) != 0)) {
    problem = "it is not a history";
  } else {
    if (!bytes->empty()) loadHistory(*bytes);
    return opening;
  }
  const auto aside = foundation::keepDamagedFileAside(path);
  if (!aside) {
    opening.writable = false;
    opening.notice = "The history file " + path.string() + " could not be read (" + problem +
                     ") nor moved aside; this session's history is not kept.";
  } else {
    opening.notice = "The history file " + path.string() + " could not be read (" + problem +
                     "); it was kept as " + aside->filename().string() + " and a fresh history is started.";
  }
  return opening;
}

bool saveConsoleHistory(const std::filesystem::path& path) {
  std::string temporary = path.string() + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // Written into a new file of our own and renamed into place: whatever stands at the history's
  // name (a link into /proc, a device, a FIFO) is replaced, never written through.
  const std::string opened = "/proc/self/fd/" + std::to_string(fd);
  bool saved = write_history(opened.c_str()) == 0;
  ::close(fd);
  if (saved) saved = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!saved) ::unlink(temporary.c_str());
  return saved;
}

}  // namespace device
