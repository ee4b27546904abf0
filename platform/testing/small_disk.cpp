#include "platform/testing/small_disk.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <system_error>

namespace testing {
namespace {

// Entered as the program loads, while it still has one thread: unshare refuses a threaded one.
const bool kPrivateMounts = [] {
  return ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}();

}  // namespace

bool SmallDisk::available() { return kPrivateMounts; }

SmallDisk::SmallDisk(std::filesystem::path folder) : SmallDisk(std::move(folder), kSize) {}

SmallDisk::SmallDisk(std::filesystem::path folder, std::uintmax_t bytes) : folder_(std::move(folder)) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  const std::string options = "size=" + std::to_string(bytes);
  mounted_ = kPrivateMounts && ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace testing
