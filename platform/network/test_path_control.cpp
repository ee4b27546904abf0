/*
 * Installs the process-wide control path in path_source for this object's lifetime and removes it
 * on destruction, handing reports back to the host. A second control made while one is installed
 * is logged and the process aborts.
 */
#include "platform/network/test_path_control.h"

#include <cstdlib>

#include "platform/core/log.h"
#include "platform/network/path_source.h"

namespace network {

TestPathControl::TestPathControl(Path initial) {
  if (detail::controlInstalled()) {
    core::systemLog("network: a second TestPathControl was made while one exists");
    std::abort();
  }
  detail::setControlPath(std::move(initial));
}

TestPathControl::~TestPathControl() { detail::setControlPath(std::nullopt); }

void TestPathControl::setPath(const Path& path) { detail::setControlPath(path); }

size_t TestPathControl::activeMonitorCount() const { return detail::activeMonitorCount(); }

}  // namespace network
