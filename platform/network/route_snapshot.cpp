/*
 * Turns rtnetlink messages into a RouteSnapshot and the snapshot into a Path. apply walks the
 * netlink headers and hands link messages to applyLink and route messages to applyRoute, which
 * read their attributes through forEachAttribute. Both change the snapshot in place, so a dump
 * followed by later change messages keeps one snapshot current. evaluate then gathers the names of
 * the up, running, non-loopback links that any kept default route leaves through.
 */
#include "platform/network/route_snapshot.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace network {
namespace {

// Attributes are walked by hand with bounds checks; the kernel's macros trust their input.
template <typename Fn>
void forEachAttribute(const uint8_t* data, size_t length, Fn fn) {
  size_t offset = 0;
  // The walk stops at the first attribute that is shorter than its own header or runs past the
  // buffer; attributes before it are still passed on. memcpy avoids unaligned reads from the raw
  // buffer. A 5-byte attribute passes 1 payload byte and moves the offset by RTA_ALIGN(5) = 8.
  while (offset + sizeof(rtattr) <= length) {
    rtattr attr;
    std::memcpy(&attr, data + offset, sizeof attr);
    if (attr.rta_len < sizeof(rtattr) || offset + attr.rta_len > length) return;
    fn(attr.rta_type, data + offset + RTA_LENGTH(0), attr.rta_len - RTA_LENGTH(0));
    offset += RTA_ALIGN(attr.rta_len);
  }
}

// Leaves `out` untouched and returns false when the payload is shorter than an int.
bool readInt(const uint8_t* p, size_t n, int& out) {
  if (n < sizeof(int)) return false;
  std::memcpy(&out, p, sizeof(int));
  return true;
}

void applyLink(RouteSnapshot& snap, uint16_t type, const uint8_t* body, size_t length) {
  if (length < sizeof(ifinfomsg)) return;
  ifinfomsg info;
  std::memcpy(&info, body, sizeof info);
  // Only the link entry goes; routes naming that index stay, but evaluate skips indexes with no
  // link.
  if (type == RTM_DELLINK) {
    snap.links.erase(info.ifi_index);
    return;
  }
  RouteSnapshot::Link link;
  link.flags = info.ifi_flags;
  const size_t head = NLMSG_ALIGN(sizeof(ifinfomsg));
  if (length > head) {
    forEachAttribute(body + head, length - head, [&](uint16_t attr, const uint8_t* p, size_t n) {
      // strnlen keeps the name inside the payload even without a terminating NUL, and drops the
      // NUL when there is one.
      if (attr == IFLA_IFNAME && n > 0) link.name.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n));
    });
  }
  // Index 3 with no usable name becomes "if3".
  if (link.name.empty()) link.name = "if" + std::to_string(info.ifi_index);
  // A new-link message replaces the whole entry, so one without IFLA_IFNAME also replaces an
  // earlier name.
  snap.links[info.ifi_index] = link;
}

void applyRoute(RouteSnapshot& snap, uint16_t type, const uint8_t* body, size_t length) {
  if (length < sizeof(rtmsg)) return;
  rtmsg rt;
  std::memcpy(&rt, body, sizeof rt);
  // Only default routes (prefix length 0) of IPv4 or IPv6 are kept.
  if (rt.rtm_dst_len != 0 || (rt.rtm_family != AF_INET && rt.rtm_family != AF_INET6)) return;
  // The header byte holds the table id; an RTA_TABLE attribute, when present, overrides it.
  uint32_t table = rt.rtm_table;
  RouteSnapshot::DefaultRoute route;
  route.family = rt.rtm_family;
  const size_t head = NLMSG_ALIGN(sizeof(rtmsg));
  if (length > head) {
    forEachAttribute(body + head, length - head, [&](uint16_t attr, const uint8_t* p, size_t n) {
      int value = 0;
      if (attr == RTA_TABLE && n >= sizeof(uint32_t)) {
        std::memcpy(&table, p, sizeof table);
      } else if (attr == RTA_OIF && readInt(p, n, value)) {
        route.interfaces.push_back(value);
      } else if (attr == RTA_MULTIPATH) {
        size_t offset = 0;
        while (offset + sizeof(rtnexthop) <= n) {
          rtnexthop hop;
          std::memcpy(&hop, p + offset, sizeof hop);
          // A malformed nexthop ends the list; the ones before it are kept.
          if (hop.rtnh_len < sizeof(rtnexthop) || offset + hop.rtnh_len > n) break;
          route.interfaces.push_back(hop.rtnh_ifindex);
          offset += RTNH_ALIGN(hop.rtnh_len);
        }
      }
    });
  }
  // Only the main table decides; unreachable, blackhole and prohibit defaults lead nowhere.
  if (table != RT_TABLE_MAIN || rt.rtm_type != RTN_UNICAST) return;
  // Sorting makes a route listed as {3,2} match the same route listed as {2,3}.
  std::sort(route.interfaces.begin(), route.interfaces.end());
  auto same = [&](const RouteSnapshot::DefaultRoute& r) {
    return r.family == route.family && r.interfaces == route.interfaces;
  };
  auto it = std::find_if(snap.defaultRoutes.begin(), snap.defaultRoutes.end(), same);
  // A delete removes only the first route with the same family and interface set; an add that
  // already exists is not duplicated.
  if (type == RTM_DELROUTE) {
    if (it != snap.defaultRoutes.end()) snap.defaultRoutes.erase(it);
  } else if (it == snap.defaultRoutes.end()) {
    snap.defaultRoutes.push_back(std::move(route));
  }
}

}  // namespace

// A header shorter than itself or running past the buffer ends the walk with false, so the
// messages after it are not read.
bool RouteSnapshot::apply(const uint8_t* data, size_t length) {
  size_t offset = 0;
  while (offset + sizeof(nlmsghdr) <= length) {
    nlmsghdr header;
    std::memcpy(&header, data + offset, sizeof header);
    if (header.nlmsg_len < sizeof(nlmsghdr) || offset + header.nlmsg_len > length) return false;
    const uint8_t* body = data + offset + NLMSG_HDRLEN;
    const size_t bodyLength = header.nlmsg_len - NLMSG_HDRLEN;
    switch (header.nlmsg_type) {
      case NLMSG_DONE:
      case NLMSG_ERROR:
        return true;
      case RTM_NEWLINK:
      case RTM_DELLINK:
        applyLink(*this, header.nlmsg_type, body, bodyLength);
        break;
      case RTM_NEWROUTE:
      case RTM_DELROUTE:
        applyRoute(*this, header.nlmsg_type, body, bodyLength);
        break;
      default:
        break;
    }
    // Messages start on 4-byte boundaries, so the step is the aligned length.
    offset += NLMSG_ALIGN(header.nlmsg_len);
  }
  return false;
}

// The set drops duplicates and sorts the names, so equal routing states give the same Path: IPv4
// and IPv6 defaults both through index 2 yield that link's name once.
Path RouteSnapshot::evaluate() const {
  std::set<std::string> names;
  for (const auto& route : defaultRoutes) {
    for (int index : route.interfaces) {
      auto it = links.find(index);
      if (it == links.end()) continue;
      const unsigned flags = it->second.flags;
      if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) names.insert(it->second.name);
    }
  }
  if (names.empty()) return Path::unsatisfied();
  return Path(Path::Status::satisfied, std::vector<std::string>(names.begin(), names.end()));
}

}  // namespace network
