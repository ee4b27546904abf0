/*
 * Reads the host's network path from the Linux route netlink socket. readCurrentPath opens a fresh
 * socket, dumps the links and then the IPv4 and IPv6 routes into a RouteSnapshot, and evaluates
 * it. start binds a second, non-blocking socket to the link and route change groups, takes a first
 * reading and launches run. run waits on that socket and an eventfd. stop writes the eventfd to
 * end the thread, then closes both descriptors.
 */
#include "platform/network/netlink_watcher.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/network/route_snapshot.h"

namespace network {
namespace {

class Socket {
 public:
  // Closes the descriptor when it goes out of scope, so every early return in readCurrentPath
  // releases it. It cannot be copied, so it is closed only once.
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A dump request carries only a family selector. A zeroed sockaddr_nl with pid 0 addresses the
// kernel.
bool sendDump(int fd, uint16_t type, uint8_t family, uint32_t seq) {
  struct {
    nlmsghdr header;
    rtgenmsg gen;
  } request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtgenmsg));
  request.header.nlmsg_type = type;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = seq;
  request.gen.rtgen_family = family;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  return ::sendto(fd, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) >= 0;
}

// Reads reply batches until snapshot.apply returns true. A timeout, an error or a closed socket
// gives false.
bool readDump(int fd, RouteSnapshot& snapshot) {
  std::vector<uint8_t> buffer(32768);
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The kernel answers a dump at once; the limit only guards against a socket that never does.
    if (::poll(&p, 1, 2000) <= 0) return false;
    ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (snapshot.apply(buffer.data(), static_cast<size_t>(n))) return true;
  }
}

}  // namespace

std::optional<Path> NetlinkWatcher::readCurrentPath() {
  Socket fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (fd.get() < 0) return std::nullopt;
  RouteSnapshot snapshot;
  uint32_t seq = 1;
  // Links come first, then the routes of each family, with sequence numbers 1, 2 and 3. Any failed
  // step gives nothing rather than a partial snapshot.
  if (!sendDump(fd.get(), RTM_GETLINK, AF_UNSPEC, seq++) || !readDump(fd.get(), snapshot)) return std::nullopt;
  for (uint8_t family : {uint8_t(AF_INET), uint8_t(AF_INET6)}) {
    if (!sendDump(fd.get(), RTM_GETROUTE, family, seq++) || !readDump(fd.get(), snapshot)) return std::nullopt;
  }
  return snapshot.evaluate();
}

NetlinkWatcher::~NetlinkWatcher() { stop(); }

std::optional<Path> NetlinkWatcher::start(ChangeHandler onChange) {
  // A second start while the thread runs keeps the first handler and only returns a fresh reading.
  if (thread_.joinable()) return readCurrentPath();
  int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd < 0) return std::nullopt;
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) < 0) {
    ::close(fd);
    return std::nullopt;
  }
  // Subscribed before the first read, so no change between the two is missed.
  auto current = readCurrentPath();
  int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // On failure both descriptors are closed and no thread starts, so a later stop does nothing.
  if (!current || wake < 0) {
    ::close(fd);
    if (wake >= 0) ::close(wake);
    return std::nullopt;
  }
  eventSocket_ = fd;
  wakeFd_ = wake;
  onChange_ = std::move(onChange);
  thread_ = std::thread([this] { run(); });
  return current;
}

void NetlinkWatcher::stop() {
  if (!thread_.joinable()) return;
  uint64_t one = 1;
  // Any non-zero counter makes the eventfd readable, which ends run's poll.
  [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
  // Joined before the close, so the thread never polls a closed descriptor.
  thread_.join();
  ::close(eventSocket_);
  ::close(wakeFd_);
  eventSocket_ = wakeFd_ = -1;
  onChange_ = nullptr;
}

void NetlinkWatcher::run() {
  std::vector<uint8_t> buffer(32768);
  for (;;) {
    pollfd fds[2] = {{eventSocket_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (fds[1].revents & POLLIN)) return;
    // POLLERR counts as activity: recv then reports the error, such as ENOBUFS, and the state is
    // read again.
    if (!(fds[0].revents & (POLLIN | POLLERR))) continue;
    // Drain the burst (an overflow shows as ENOBUFS) and read the whole state once after it.
    for (;;) {
      ssize_t n = ::recv(eventSocket_, buffer.data(), buffer.size(), 0);
      // Stops once the non-blocking socket is empty (EAGAIN), closed, or failing with another
      // error.
      if (n > 0 || (n < 0 && (errno == EINTR || errno == ENOBUFS))) continue;
      break;
    }
    // A failed dump skips the report. The next burst tries again.
    if (auto path = readCurrentPath()) onChange_(*path);
  }
}

}  // namespace network
