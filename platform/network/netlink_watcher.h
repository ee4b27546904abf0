#pragma once
// Watches the kernel's route socket on a thread of its own and calls `onChange` with the host's
// path after every burst of link or route changes. Used by the path source while monitors run.
#include <functional>
#include <optional>
#include <thread>

#include "platform/network/path.h"

namespace network {

class NetlinkWatcher {
 public:
  using ChangeHandler = std::function<void(const Path&)>;

  NetlinkWatcher() = default;
  ~NetlinkWatcher();
  NetlinkWatcher(const NetlinkWatcher&) = delete;
  NetlinkWatcher& operator=(const NetlinkWatcher&) = delete;

  // Opens the sockets, reads the current path and starts the thread. Returns the current path,
  // or nothing when the route socket is not available here.
  std::optional<Path> start(ChangeHandler onChange);
  void stop();

  // One dump of links and routes through a fresh socket; nothing when that fails.
  static std::optional<Path> readCurrentPath();

 private:
  void run();

  ChangeHandler onChange_;
  int eventSocket_ = -1;
  int wakeFd_ = -1;
  std::thread thread_;
};

}  // namespace network
