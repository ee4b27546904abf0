#pragma once
// The part of the kernel's routing state that decides the host's path: links and default routes,
// read from route-socket (rtnetlink) messages. Kept apart from the socket so it can be checked
// with messages built in memory.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/network/path.h"

namespace network {

struct RouteSnapshot {
  struct Link {
    std::string name;
    unsigned flags = 0;  // IFF_*
  };
  struct DefaultRoute {
    int family = 0;
    std::vector<int> interfaces;  // output interface indexes (several for a multipath route)
  };

  std::map<int, Link> links;
  std::vector<DefaultRoute> defaultRoutes;

  // Reads every message in `data` (RTM_NEWLINK / RTM_DELLINK / RTM_NEWROUTE / RTM_DELROUTE);
  // other and malformed messages are skipped. Returns true when a NLMSG_DONE or an error
  // message ended a dump.
  bool apply(const uint8_t* data, size_t length);

  // Satisfied when a default route leaves through an up, running, non-loopback link.
  Path evaluate() const;
};

}  // namespace network
