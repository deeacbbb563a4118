/*
 * Carries UDP between a TUN device and a gateway stream, with one thread for each direction.
 * FromTun turns packets into frames and gives each flow an id through IdFor; FromGateway uses the
 * id in a reply to find the flow and builds the packet going back. The two share the flow tables
 * under flowsLock_ and the flag stop_, which either raises when its loop ends so that the other
 * ends too. The descriptors stay open until Stop has joined both threads.
 */
#include "tun_udp_forwarder.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "socks_connect.h"

namespace netd {
namespace {

// The engine serves this destination itself as its UDP gateway.
constexpr uint16_t kGatewayPort = 7300;
// How often the workers look at the stop flag.
constexpr int kPollIntervalMs = 250;
constexpr size_t kMaxPacket = 65535;

}  // namespace

bool TunUdpForwarder::Start(int tunFd, uint16_t socksPort, std::string* error) {
  // Stored before anything can fail: from here on the object owns the descriptor, and when the
  // gateway cannot be reached the Stop below closes it, so the caller must not.
  tun_ = tunFd;
  if (tun_ < 0) {
    *error = "quorvex-netd handed over no TUN device";
    return false;
  }
  gateway_ = ConnectLoopback(socksPort);
  sockaddr_in destination{};
  destination.sin_family = AF_INET;
  destination.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  destination.sin_port = htons(kGatewayPort);
  if (gateway_ < 0 || !SocksConnect(gateway_, destination)) {
    *error = "the engine's UDP gateway does not answer";
    Stop();
    return false;
  }
  // The threads start only after SocksConnect has consumed the whole SOCKS reply, because
  // FromGateway reads the same stream and expects a frame's length field first.
  stop_ = false;
  fromTun_ = std::thread([this] { FromTun(); });
  fromGateway_ = std::thread([this] { FromGateway(); });
  return true;
}

void TunUdpForwarder::Stop() {
  stop_ = true;
  // Joining comes before closing, since a worker may still be polling or writing these
  // descriptors. A second call finds nothing joinable and both descriptors at -1, so it does
  // nothing more.
  if (fromTun_.joinable()) fromTun_.join();
  if (fromGateway_.joinable()) fromGateway_.join();
  if (tun_ >= 0) close(tun_);
  if (gateway_ >= 0) close(gateway_);
  tun_ = gateway_ = -1;
}

uint16_t TunUdpForwarder::IdFor(const Flow& flow, uint8_t* flags) {
  std::lock_guard<std::mutex> lock(flowsLock_);
  const auto key = std::make_tuple(flow.source.address, flow.source.port, flow.destination.address,
                                   flow.destination.port);
  const auto known = ids_.find(key);
  if (known != ids_.end()) {
    *flags = 0;
    return known->second;
  }
  // Ids are handed out in turn; one coming round again drops its old flow, and the
  // rebind flag tells the gateway to start that channel afresh.
  const uint16_t id = nextId_;
  // After 65535 comes 1, so id 0 is never given out.
  nextId_ = nextId_ == 0xFFFF ? 1 : static_cast<uint16_t>(nextId_ + 1);
  *flags = 0;
  if (used_[id]) {
    const Flow& old = flows_[id];
    // The old key has to go before flows_[id] is overwritten, as it is rebuilt from that entry.
    // Left in place, it would still lead the old flow to an id that now belongs to another.
    ids_.erase(std::make_tuple(old.source.address, old.source.port, old.destination.address, old.destination.port));
    *flags = kUdpgwFlagRebind;
  }
  flows_[id] = flow;
  used_[id] = true;
  ids_[key] = id;
  return id;
}

void TunUdpForwarder::FromTun() {
  std::vector<uint8_t> packet(kMaxPacket);
  while (!stop_) {
    pollfd wait{tun_, POLLIN, 0};
    if (poll(&wait, 1, kPollIntervalMs) <= 0) continue;
    const ssize_t n = read(tun_, packet.data(), packet.size());
    if (n <= 0) continue;
    UdpDatagram datagram;
    if (!ParseIpv4Udp(packet.data(), static_cast<size_t>(n), &datagram)) continue;
    uint8_t flags = 0;
    const uint16_t id = IdFor({datagram.source, datagram.destination}, &flags);
    // datagram.data points into the packet buffer, so the frame takes its copy before the next
    // read overwrites it.
    const std::vector<uint8_t> frame = BuildUdpgwFrame(id, flags, datagram.destination, datagram.data, datagram.length);
    // An empty frame means the datagram was too long, and only that datagram is dropped. A failed
    // send ends the loop, because the gateway stream can no longer be used.
    if (!frame.empty() && !SendAll(gateway_, frame.data(), frame.size())) break;
  }
  stop_ = true;
}

void TunUdpForwarder::FromGateway() {
  // As large as the 16-bit length field can ask for, so no frame can overrun it.
  std::vector<uint8_t> body(0xFFFF);
  while (!stop_) {
    pollfd wait{gateway_, POLLIN, 0};
    if (poll(&wait, 1, kPollIntervalMs) <= 0) continue;
    uint8_t lengthField[2];
    // Readable now, and a frame's body comes with its length field.
    if (!ReceiveExactly(gateway_, lengthField, 2, 5000, false)) break;
    // Low byte first: 0x0C 0x01 gives 12 + 256 = 268.
    const size_t length = lengthField[0] | (lengthField[1] << 8);
    if (!ReceiveExactly(gateway_, body.data(), length, 5000, false)) break;
    UdpgwReply reply;
    if (!ParseUdpgwReply(body.data(), length, &reply)) continue;
    Flow flow;
    {
      std::lock_guard<std::mutex> lock(flowsLock_);
      if (!used_[reply.id]) continue;
      // Copied out under the lock, because FromTun may give this id to another flow while the
      // reply is being built.
      flow = flows_[reply.id];
    }
    // The program sent to flow.destination and waits for the answer from there.
    UdpDatagram answer;
    answer.source = reply.source;
    answer.destination = flow.source;
    answer.data = reply.data;
    answer.length = reply.length;
    const std::vector<uint8_t> packet = BuildIpv4Udp(answer);
    if (!packet.empty()) (void)!write(tun_, packet.data(), packet.size());
  }
  stop_ = true;
}

}  // namespace netd
