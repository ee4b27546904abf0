#pragma once
// The process's peak resident memory, from the kernel's high-water mark.
#include <fstream>
#include <string>

namespace bench {

// Starts a new high-water mark from what is resident now.
inline void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Peak resident memory since the last reset, in MB.
inline double peakMemoryMB() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmHWM:") {
      double kb = 0;
      in >> kb;
      return kb / 1024.0;
    }
    std::string rest;
    std::getline(in, rest);
  }
  return 0;
}

}  // namespace bench
