#pragma once
// A disk too small for a video, for tests of full disks: a 4 KiB tmpfs mounted over a folder.
// Mounting needs root and a mount namespace of the test program's own, entered as the program
// loads (before any thread starts), so no mount outlives the program, even one that crashes.
// Where either is missing, mounted() is false and the test takes another way or skips.
#include <cstdint>
#include <filesystem>

namespace testing {

class SmallDisk {
 public:
  static constexpr std::uintmax_t kSize = 4096;

  // Makes `folder` when missing and mounts the small disk over it where the program may.
  explicit SmallDisk(std::filesystem::path folder);
  // A disk of `bytes` (rounded up to whole 4 KiB pages), for room for some files and not more.
  SmallDisk(std::filesystem::path folder, std::uintmax_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  // Whether this program may mount at all.
  static bool available();

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

}  // namespace testing
