/*
 * Checks that RouteSnapshot turns route-socket dumps into a Path. A Messages builder writes
 * interface and route messages into one byte buffer with kernel alignment, and the tests run apply
 * and then evaluate on a fresh snapshot. A path is satisfied only through a default route in the
 * main table whose outgoing link is up, running and not loopback. It names the interfaces of all
 * such routes in sorted order. The last test checks that apply reports false for buffers without a
 * dump end or with broken lengths.
 */
#include "platform/network/route_snapshot.h"

#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <cstring>
#include <vector>

namespace {

using network::Path;
using network::RouteSnapshot;

// Builds route-socket messages in memory, laid out as the kernel sends them.
class Messages {
 public:
  // The name is stored with its terminating NUL: for "eth0", five bytes give an attribute of
  // RTA_LENGTH 9 padded to 12, after a 16-byte ifinfomsg.
  Messages& link(int index, const std::string& name, unsigned flags, uint16_t type = RTM_NEWLINK) {
    ifinfomsg info{};
    info.ifi_family = AF_UNSPEC;
    info.ifi_index = index;
    info.ifi_flags = flags;
    std::vector<uint8_t> body = bytes(info);
    attribute(body, IFLA_IFNAME, name.c_str(), name.size() + 1);
    return message(type, body);
  }

  // The defaults describe an IPv4 unicast default route (prefix length 0) in the main table.
  struct Route {
    int family = AF_INET;
    unsigned char dstLen = 0;
    unsigned char table = RT_TABLE_MAIN;
    unsigned char type = RTN_UNICAST;
    std::vector<int> oif{};        // one RTA_OIF each
    std::vector<int> multipath{};  // one RTA_MULTIPATH with these hops
    // When set, adds a 32-bit RTA_TABLE, which the table-as-attribute case relies on when
    // rtm_table is RT_TABLE_UNSPEC.
    std::optional<uint32_t> tableAttribute{};
    uint16_t messageType = RTM_NEWROUTE;
  };

  Messages& route(const Route& r) {
    rtmsg rt{};
    rt.rtm_family = static_cast<unsigned char>(r.family);
    rt.rtm_dst_len = r.dstLen;
    rt.rtm_table = r.table;
    rt.rtm_type = r.type;
    std::vector<uint8_t> body = bytes(rt);
    // Each entry gets its own RTA_OIF attribute, so several can appear in one message.
    for (int oif : r.oif) attribute(body, RTA_OIF, &oif, sizeof oif);
    if (r.tableAttribute) attribute(body, RTA_TABLE, &*r.tableAttribute, sizeof(uint32_t));
    if (!r.multipath.empty()) {
      std::vector<uint8_t> hops;
      for (int index : r.multipath) {
        rtnexthop hop{};
        // Each hop's length covers only the rtnexthop itself, with no nested attributes.
        hop.rtnh_len = sizeof hop;
        hop.rtnh_ifindex = index;
        auto b = bytes(hop);
        hops.insert(hops.end(), b.begin(), b.end());
      }
      attribute(body, RTA_MULTIPATH, hops.data(), hops.size());
    }
    return message(r.messageType, body);
  }

  // A four-byte zero payload follows the header, and this message ends a dump.
  Messages& done() { return message(NLMSG_DONE, std::vector<uint8_t>(4, 0)); }

  const std::vector<uint8_t>& data() const { return data_; }

 private:
  template <typename T>
  static std::vector<uint8_t> bytes(const T& value) {
    // Pads the struct to NLMSG_ALIGN so the next attribute starts on a four-byte boundary.
    std::vector<uint8_t> out(NLMSG_ALIGN(sizeof value), 0);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
  }
  static void attribute(std::vector<uint8_t>& body, uint16_t type, const void* p, size_t n) {
    rtattr attr{};
    // rta_len holds the unpadded length while the buffer grows by the padded RTA_SPACE, as
    // attribute walking expects.
    attr.rta_len = static_cast<unsigned short>(RTA_LENGTH(n));
    attr.rta_type = type;
    size_t at = body.size();
    body.resize(at + RTA_SPACE(n), 0);
    std::memcpy(body.data() + at, &attr, sizeof attr);
    std::memcpy(body.data() + at + RTA_LENGTH(0), p, n);
  }
  Messages& message(uint16_t type, const std::vector<uint8_t>& body) {
    nlmsghdr header{};
    // For the eth0 link, a 28-byte body gives nlmsg_len 44, which is already aligned.
    header.nlmsg_len = static_cast<uint32_t>(NLMSG_LENGTH(body.size()));
    header.nlmsg_type = type;
    size_t at = data_.size();
    data_.resize(at + NLMSG_ALIGN(header.nlmsg_len), 0);
    std::memcpy(data_.data() + at, &header, sizeof header);
    std::memcpy(data_.data() + at + NLMSG_HDRLEN, body.data(), body.size());
    return *this;
  }
  std::vector<uint8_t> data_;
};

// Up requires both the administrative flag and carrier; the cases drop one flag at a time.
constexpr unsigned kUp = IFF_UP | IFF_RUNNING;

// The result of apply is ignored here; most cases end without a done message.
Path evaluate(const Messages& m) {
  RouteSnapshot snapshot;
  snapshot.apply(m.data().data(), m.data().size());
  return snapshot.evaluate();
}

// Builds the satisfied Path the cases compare against, with interfaces in the given order.
Path satisfiedOver(std::vector<std::string> names) { return Path(Path::Status::satisfied, std::move(names)); }

struct Case {
  const char* name;
  Messages messages;
  Path expected;
};

// Each case sets one condition that decides the result, such as the link flags, loopback, route
// prefix length, table, route type or deletion order.
TEST(RouteSnapshotTest, DecidesThePathFromLinksAndDefaultRoutes) {
  using R = Messages::Route;
  std::vector<Case> cases;
  cases.push_back({"no routes", Messages().link(2, "eth0", kUp), Path::unsatisfied()});
  cases.push_back({"v4 default over an up link", Messages().link(2, "eth0", kUp).route(R{.oif = {2}}),
                   satisfiedOver({"eth0"})});
  cases.push_back({"v6 default only", Messages().link(3, "wlan0", kUp).route(R{.family = AF_INET6, .oif = {3}}),
                   satisfiedOver({"wlan0"})});
  cases.push_back({"link administratively down", Messages().link(2, "eth0", IFF_RUNNING).route(R{.oif = {2}}),
                   Path::unsatisfied()});
  cases.push_back({"link up without carrier", Messages().link(2, "eth0", IFF_UP).route(R{.oif = {2}}),
                   Path::unsatisfied()});
  cases.push_back({"loopback", Messages().link(1, "lo", kUp | IFF_LOOPBACK).route(R{.oif = {1}}),
                   Path::unsatisfied()});
  cases.push_back({"route to an unknown link", Messages().route(R{.oif = {9}}), Path::unsatisfied()});
  cases.push_back({"only a subnet route", Messages().link(2, "eth0", kUp).route(R{.dstLen = 24, .oif = {2}}),
                   Path::unsatisfied()});
  cases.push_back({"default in another table",
                   Messages().link(2, "eth0", kUp).route(R{.table = 100, .oif = {2}}), Path::unsatisfied()});
  cases.push_back({"table given as attribute",
                   Messages().link(2, "eth0", kUp).route(R{.table = RT_TABLE_UNSPEC, .oif = {2}, .tableAttribute = RT_TABLE_MAIN}),
                   satisfiedOver({"eth0"})});
  cases.push_back({"unreachable default", Messages().link(2, "eth0", kUp).route(R{.type = RTN_UNREACHABLE, .oif = {2}}),
                   Path::unsatisfied()});
  // eth0 lacks IFF_RUNNING, so only the wlan0 hop counts.
  cases.push_back({"multipath with one hop down",
                   Messages().link(2, "eth0", IFF_UP).link(3, "wlan0", kUp).route(R{.multipath = {2, 3}}),
                   satisfiedOver({"wlan0"})});
  // The links arrive wlan0 first, yet the names come back sorted, and IPv4 and IPv6 defaults both
  // count.
  cases.push_back({"two defaults, sorted names",
                   Messages().link(3, "wlan0", kUp).link(2, "eth0", kUp).route(R{.oif = {3}}).route(R{.family = AF_INET6, .oif = {2}}),
                   satisfiedOver({"eth0", "wlan0"})});
  // Deleting the link leaves the route pointing at an unknown index.
  cases.push_back({"link removed", Messages().link(2, "eth0", kUp).route(R{.oif = {2}}).link(2, "eth0", kUp, RTM_DELLINK),
                   Path::unsatisfied()});
  cases.push_back({"route removed",
                   Messages().link(2, "eth0", kUp).route(R{.oif = {2}}).route(R{.oif = {2}, .messageType = RTM_DELROUTE}),
                   Path::unsatisfied()});
  for (const auto& c : cases) EXPECT_EQ(evaluate(c.messages), c.expected) << c.name;
}

TEST(RouteSnapshotTest, StopsAtTheEndOfADumpAndSurvivesBrokenInput) {
  Messages m;
  m.link(2, "eth0", kUp).done();
  RouteSnapshot snapshot;
  // With a done message, apply reports a finished dump, and links are kept by interface index.
  EXPECT_TRUE(snapshot.apply(m.data().data(), m.data().size()));
  EXPECT_EQ(snapshot.links.at(2).name, "eth0");

  Messages partial;
  partial.link(2, "eth0", kUp).route(Messages::Route{.oif = {2}});
  const auto& all = partial.data();
  // Every cut of the buffer is read without going past it.
  for (size_t cut = 0; cut < all.size(); ++cut) {
    // No prefix holds a done message, so false is expected whether the cut lands inside a message
    // or on a boundary.
    std::vector<uint8_t> copy(all.begin(), all.begin() + static_cast<long>(cut));
    RouteSnapshot s;
    EXPECT_FALSE(s.apply(copy.data(), copy.size()));
  }
  // A header that claims more than the buffer holds, and one shorter than a header.
  std::vector<uint8_t> bad(all);
  uint32_t huge = 1u << 20;
  // nlmsg_len is the header's first field; 1 MiB is far past the buffer's end.
  std::memcpy(bad.data(), &huge, sizeof huge);
  RouteSnapshot s;
  EXPECT_FALSE(s.apply(bad.data(), bad.size()));
  // The overlong header is refused before any message is applied.
  EXPECT_TRUE(s.links.empty());
  // Four bytes is shorter than the 16-byte header itself.
  uint32_t tiny = 4;
  std::memcpy(bad.data(), &tiny, sizeof tiny);
  EXPECT_FALSE(s.apply(bad.data(), bad.size()));
}

}  // namespace
