#pragma once
// One program per home folder, as a browser holds its profile: a second program on the same home
// would empty the temporary folder under the first and write its files beside it. The lock is an
// flock on `lumora.lock` in the home, so the kernel lets it go with the process however that ends
// (quit, signal, crash, kill -9): a file left on disk by a holder that is gone never blocks.
#include <filesystem>
#include <string>

namespace foundation {

inline constexpr const char* kHomeLockFileName = "lumora.lock";

class HomeLock {
 public:
  // Makes the home folder when it is missing, then takes its lock without waiting. The lock's
  // descriptor is this process's own: no child (the browser among them) inherits it. A lock file
  // that is a link, a folder, a FIFO or any other non-regular file is refused, never followed.
  static HomeLock take(const std::filesystem::path& home);

  HomeLock(HomeLock&& other) noexcept;
  HomeLock& operator=(HomeLock&& other) noexcept;
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;
  // Lets the lock go (unless it is held until exit).
  ~HomeLock();

  bool held() const { return fd_ >= 0 || heldUntilExit_; }
  // Another program holds the home.
  bool busy() const { return busy_; }
  // Why it is not held, in one line that names the home; empty when held.
  const std::string& problem() const { return problem_; }

  // Keeps the lock for the rest of the process, its static destructors included: it goes only
  // when the process ends.
  void holdUntilExit();

 private:
  HomeLock() = default;

  int fd_ = -1;
  bool heldUntilExit_ = false;
  bool busy_ = false;
  std::string problem_;
};

}  // namespace foundation
