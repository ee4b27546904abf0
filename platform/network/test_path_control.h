#pragma once
// Test control of the path monitor: while one exists, monitors take their reports from it and
// never from the machine's route socket. Each set...() is delivered to every started monitor on
// that monitor's own queue, and reported there if it differs from the monitor's last report.
// Only one control may exist at a time.
#include "platform/network/path.h"

namespace network {

class TestPathControl {
 public:
  // `initial` is what a monitor reports first when it starts.
  explicit TestPathControl(Path initial = Path::satisfied());
  ~TestPathControl();
  TestPathControl(const TestPathControl&) = delete;
  TestPathControl& operator=(const TestPathControl&) = delete;

  void setPath(const Path& path);
  void setSatisfied(const std::string& interfaceName = "en0") { setPath(Path::satisfied(interfaceName)); }
  void setUnsatisfied() { setPath(Path::unsatisfied()); }

  // How many monitors are started and not cancelled.
  size_t activeMonitorCount() const;
};

}  // namespace network
