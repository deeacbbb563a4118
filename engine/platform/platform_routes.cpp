#include "platform/platform_routes.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstring>

namespace {
constexpr uint32_t kRouteTypeDirect = 3;
constexpr timeval kAckWait{1, 0};  // the kernel answers a route request before send returns

// One RTM_NEWROUTE with four attributes is all the engine ever sends, so it is written
// here rather than pulling a netlink library into liblinks.
struct RouteRequest {
  nlmsghdr header;
  rtmsg route;
  char attributes[4 * RTA_SPACE(sizeof(uint32_t))];
};

void AppendU32(RouteRequest& request, unsigned short type, uint32_t value) {
  auto* attribute =
      reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) + NLMSG_ALIGN(request.header.nlmsg_len));
  attribute->rta_type = type;
  attribute->rta_len = RTA_LENGTH(sizeof(value));
  std::memcpy(RTA_DATA(attribute), &value, sizeof(value));
  request.header.nlmsg_len = NLMSG_ALIGN(request.header.nlmsg_len) + RTA_SPACE(sizeof(value));
}

class NetlinkRouteSink final : public RouteSink {
 public:
  // A fresh socket per route: it belongs to the network namespace of the calling thread,
  // and routes are added rarely.
  bool AddHostRoute(const CRouteRow& row) override {
    int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return false;
    bool accepted = Send(fd, row) && ReadAck(fd);
    close(fd);
    return accepted;
  }

 private:
  static bool Send(int fd, const CRouteRow& row) {
    RouteRequest request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_NEWROUTE;
    // Like the system call it replaces, an existing route is not replaced.
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK | NLM_F_CREATE | NLM_F_EXCL;
    request.header.nlmsg_seq = 1;
    request.route.rtm_family = AF_INET;
    request.route.rtm_dst_len = static_cast<unsigned char>(std::popcount(row.mask));
    request.route.rtm_table = RT_TABLE_MAIN;
    request.route.rtm_protocol = RTPROT_STATIC;
    request.route.rtm_scope = RT_SCOPE_UNIVERSE;
    request.route.rtm_type = RTN_UNICAST;
    // A direct route's gateway is reachable on the interface even without a covering subnet.
    if (row.type == kRouteTypeDirect) request.route.rtm_flags = RTNH_F_ONLINK;
    AppendU32(request, RTA_DST, row.destination);
    if (row.nextHop != 0) AppendU32(request, RTA_GATEWAY, row.nextHop);
    if (row.interfaceIndex != 0) AppendU32(request, RTA_OIF, row.interfaceIndex);
    AppendU32(request, RTA_PRIORITY, row.metric1);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent =
        sendto(fd, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel));
    return sent == static_cast<ssize_t>(request.header.nlmsg_len);
  }

  static bool ReadAck(int fd) {
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &kAckWait, sizeof(kAckWait));
    alignas(nlmsghdr) char reply[1024];
    ssize_t length = recv(fd, reply, sizeof(reply), 0);
    if (length < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr)))) return false;
    auto* header = reinterpret_cast<nlmsghdr*>(reply);
    if (!NLMSG_OK(header, static_cast<unsigned>(length)) || header->nlmsg_type != NLMSG_ERROR) return false;
    return static_cast<const nlmsgerr*>(NLMSG_DATA(header))->error == 0;
  }
};

std::atomic<RouteSink*> replacement{nullptr};
}  // namespace

RouteSink& ActiveRouteSink() {
  static NetlinkRouteSink* system = new NetlinkRouteSink;  // used by detached threads up to exit
  RouteSink* sink = replacement.load();
  return sink ? *sink : *system;
}

void SetRouteSink(RouteSink* sink) { replacement.store(sink); }
