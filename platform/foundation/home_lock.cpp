/*
 * Takes an exclusive, non-blocking flock on a lock file inside the home folder, so one process at
 * a time works on a given home. take makes the folder, opens it, then opens or creates the lock
 * file relative to that folder without following links, checks that it is a regular file, and
 * locks it. Every failure returns a lock with problem_ set and no descriptor, with busy_ true only
 * when another process holds the lock. The lock lasts as long as its descriptor: destruction
 * closes it, a move hands it over, and holdUntilExit lets go of it so only the process's end
 * closes it.
 */
#include "platform/foundation/home_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace foundation {

HomeLock HomeLock::take(const std::filesystem::path& home) {
  HomeLock lock;
  const std::string named = "the home folder " + home.string();
  std::error_code ec;
  std::filesystem::create_directories(home, ec);
  if (ec) {
    std::error_code ignored;
    const bool other =
        std::filesystem::exists(home, ignored) && !std::filesystem::is_directory(home, ignored);
    // Example: a regular file where the home should be gives "… is not a folder"; any other
    // failure quotes the system's message.
    lock.problem_ = other ? named + " is not a folder" : named + " cannot be made: " + ec.message();
    return lock;
  }
  // The lock file is opened relative to this descriptor, so the home path is not looked up a
  // second time.
  const int folder = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    const int openError = errno;
    lock.problem_ = openError == ENOTDIR ? named + " is not a folder"
                                         : named + " cannot be opened: " + std::strerror(openError);
    return lock;
  }
  // Not followed, and opened without waiting: a FIFO in its place answers at once and is refused
  // below. A dangling link is not made into a file somewhere else.
  const int fd = ::openat(folder, kHomeLockFileName,
                          O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
  // errno is saved before close, which may change it.
  const int openError = errno;
  ::close(folder);
  const std::string unusable = named + " cannot be locked: its lock file " + kHomeLockFileName;
  if (fd < 0) {
    // ELOOP means a link stood in the lock file's place; ENXIO is taken to mean something other
    // than a regular file.
    lock.problem_ = openError == ELOOP    ? unusable + " is a link"
                    : openError == EISDIR ? unusable + " is a folder"
                    : openError == ENXIO  ? unusable + " is not a regular file"
                                          : named + " cannot be locked: " + std::strerror(openError);
    return lock;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    lock.problem_ = unusable + " is not a regular file";
    return lock;
  }
  // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting, and
  // busy_ marks that case.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int lockError = errno;
    ::close(fd);
    lock.busy_ = lockError == EWOULDBLOCK;
    lock.problem_ = lock.busy_ ? "another Lumora is running on " + named + ": quit it first"
                               : named + " cannot be locked: " + std::strerror(lockError);
    return lock;
  }
  lock.fd_ = fd;
  return lock;
}

// The moved-from lock is left with no descriptor, so only one of the two ever closes it.
HomeLock::HomeLock(HomeLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      heldUntilExit_(std::exchange(other.heldUntilExit_, false)),
      busy_(other.busy_),
      problem_(std::move(other.problem_)) {}

HomeLock& HomeLock::operator=(HomeLock&& other) noexcept {
  if (this != &other) {
    // The descriptor held until now is closed first, releasing its lock, before the other's is
    // taken.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    heldUntilExit_ = std::exchange(other.heldUntilExit_, false);
    busy_ = other.busy_;
    problem_ = std::move(other.problem_);
  }
  return *this;
}

HomeLock::~HomeLock() {
  if (fd_ >= 0) ::close(fd_);
}

void HomeLock::holdUntilExit() {
  // The descriptor is left open on purpose: the process's end closes it, and with it the lock.
  if (fd_ < 0) return;
  // Dropping fd_ keeps the destructor from closing the descriptor.
  fd_ = -1;
  heldUntilExit_ = true;
}

}  // namespace foundation
