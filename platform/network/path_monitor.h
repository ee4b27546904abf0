#pragma once
// NWPathMonitor stand-in. Reports the path for all interfaces to the update handler on the queue
// given to start(): the current path soon after start, then every real change (a change of
// status or of the interfaces carrying the path). No report follows cancel(). Thread-safe.
//
// Where the reports come from: the host's route socket (see host_network.h), or a
// TestPathControl when one is installed.
#include <functional>
#include <memory>

#include "platform/core/dispatch.h"
#include "platform/network/path.h"

namespace network {

class PathMonitor {
 public:
  using UpdateHandler = std::function<void(const Path&)>;

  PathMonitor();
  ~PathMonitor();
  PathMonitor(const PathMonitor&) = delete;
  PathMonitor& operator=(const PathMonitor&) = delete;

  // pathUpdateHandler: set it before start(); a later set applies to later reports.
  void setPathUpdateHandler(UpdateHandler handler);
  // Starts reporting on `queue`. A second start, or a start after cancel, does nothing.
  void start(std::shared_ptr<core::DispatchQueue> queue);
  void cancel();
  // The last path reported to the handler; unsatisfied before the first report.
  Path currentPath() const;
  // The queue given to start(), if started.
  std::shared_ptr<core::DispatchQueue> queue() const;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace network
