#pragma once
// The host back end of the path monitor and the device console's control over it.
//
// On Linux a path is satisfied when a unicast default route (IPv4 or IPv6, main routing table)
// leaves through an interface that is up and running and not the loopback; it is unsatisfied
// otherwise. requiresConnection is never reported on the host. The route socket is watched while
// at least one monitor runs; when it cannot be opened, the path counts as satisfied (requests
// then fail on their own) and one system-log line says so.
#include <optional>

#include "platform/network/path.h"

namespace network {

// Forces the reported path: true = satisfied over the interface "override", false =
// unsatisfied, nothing = what the host (or an installed test control) says. Running monitors
// get the change as a normal report. Reset to nothing between tests.
void setForcedState(std::optional<bool> on);
std::optional<bool> forcedState();

// The path that monitors are told now (override applied).
Path currentSystemPath();

}  // namespace network
