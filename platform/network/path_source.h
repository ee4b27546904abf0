#pragma once
// The one process-wide source of path reports behind every PathMonitor: the host's route socket,
// or the installed test control, with the console's override on top. Internal to this library.
#include <memory>
#include <optional>

#include "platform/network/path.h"
#include "platform/network/path_monitor.h"

namespace network::detail {

// Registers a started monitor and queues its first report (the current path) on its queue.
void addMonitor(const std::shared_ptr<PathMonitor::Core>& core);
void removeMonitor(const PathMonitor::Core* core);
size_t activeMonitorCount();

// A test control takes the place of the host (nothing = give it back).
void setControlPath(std::optional<Path> path);
bool controlInstalled();

// Queues `path` on the monitor's queue; it is reported there when it differs from the last report.
void deliver(const std::shared_ptr<PathMonitor::Core>& core, const Path& path);

}  // namespace network::detail
