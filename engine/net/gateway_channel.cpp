/*
 * Carries one connection id's datagrams over a UDP socket of its own. Open makes the socket and
 * resets the codec state, Assign ties it to an id and destination, then SendDatagram wraps and
 * encodes each frame body while ReceiveReply decodes packets into reply frames. A failed receive
 * only sets closed_; the descriptor stays held and counted until Close, which leaves the cipher
 * and plug-ins in place for the next Open.
 */
#include "net/gateway_channel.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "core/engine_state.h"
#include "platform/platform_socket.h"
#include "net/tunnel_codec.h"

namespace {

std::string DestinationToText(const GatewayDestination& destination) {
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(destination.addressType == 2 ? AF_INET6 : AF_INET, destination.address, text, sizeof(text));
  return text;
}

bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}
}  // namespace

CGatewayChannel::CGatewayChannel(const NodeSettings& node) : node_(node) {
  cipher_ = CreateCryptor(node.method, node.password);
  protocol_ = CreatePlugin(node.protocol, node.protocolParam);
  obfs_ = CreatePlugin(node.obfs, node.obfsParam);
  if (!cipher_) return;

  // The same server description as the TCP relay's.
  DescribeServerToPlugins(node, *cipher_, obfs_.get(), protocol_.get(), kGatewayDatagramCapacity);
}

CGatewayChannel::~CGatewayChannel() {
  Close();
  protocol_.reset();
  obfs_.reset();
}

// Overwrites socket_ without closing what it held, so a channel being reopened has to pass through
// Close first. On failure no member has changed yet.
bool CGatewayChannel::Open(int64_t now) {
  if (!cipher_) return false;
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof(any)) != 0) {
    CloseSocket(fd);
    return false;
  }
  // Both times start at now because Close zeroes them: left at 0, IdleSince would find any
  // present-day clock value more than 70 seconds past and the reply writer would close the channel
  // on its next pass.
  lastSend_ = lastReceive_ = now;
  socket_ = fd;
  ++opening_;
  closed_ = false;
  // The new IV has to exist before the loop below, since both plug-ins are reset with it.
  cipher_->ResetIV();
  for (CObfs* plugin : {protocol_.get(), obfs_.get()}) {
    if (plugin) plugin->Reset(cipher_->EncryptionIV(), cipher_->IVLength(), cipher_->Key(), cipher_->KeyLength());
  }
  Engine().connectionCount.fetch_add(1);
  return true;
}

void CGatewayChannel::Close() {
  // Only a held socket is uncounted, so a second Close, or the destructor's after an explicit one,
  // does not subtract twice.
  if (socket_ >= 0) {
    CloseSocket(socket_);
    Engine().connectionCount.fetch_sub(1);
  }
  socket_ = -1;
  connectionId_ = 0;
  closed_ = true;
  flags_ = 0;
  lastSend_ = lastReceive_ = 0;
  destinationText_.clear();
  destination_ = GatewayDestination{};
}

void CGatewayChannel::Assign(uint8_t flags, uint16_t connectionId, const GatewayDestination& destination) {
  flags_ = flags;
  connectionId_ = connectionId;
  destination_ = destination;
  destinationText_ = DestinationToText(destination);
}

GatewayScratch::GatewayScratch() : packet(new (std::nothrow) uint8_t[kPacketCapacity]) {}

int CGatewayChannel::SendDatagram(const uint8_t* body, int length, const GatewayFrame& frame,
                                  const sockaddr_in& server, GatewayScratch& scratch) {
  if (closed_ || socket_ < 0 || !protocol_ || !obfs_) return 0;
  if (!scratch.plain.Reserve(std::max(length, 1))) return -1;
  int plainLength = BuildShadowsocksPayload(body, length, frame, scratch.plain.data);
  int packetLength = 0;
  bool encoded = EncodeUdpPacket(*cipher_, *protocol_, &scratch.plain.data, plainLength, scratch.packet.get(),
                                 GatewayScratch::kPacketCapacity, &packetLength);
  // The encoder was given the address of the data pointer and may have swapped the buffer, so
  // Adopt runs before the failure check, on both outcomes.
  scratch.plain.Adopt();
  if (!encoded) return -1;
  if (packetLength <= cipher_->IVLength()) return 0;  // the protocol left nothing to send
  // The socket lock is held here, so the send must not wait: a full socket queue drops
  // the datagram, as the network would.
  ssize_t sent = sendto(socket_, scratch.packet.get(), packetLength, MSG_DONTWAIT | MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&server), sizeof(server));
  if (sent >= 0) return static_cast<int>(sent);
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

int CGatewayChannel::ReceiveReply(const sockaddr_in& server, int64_t now, uint8_t* frame, GatewayScratch& scratch) {
  if (closed_ || socket_ < 0) return 0;
  sockaddr_in sender{};
  socklen_t senderLength = sizeof(sender);
  ssize_t received = recvfrom(socket_, scratch.packet.get(), kGatewayDatagramCapacity, MSG_DONTWAIT,
                              reinterpret_cast<sockaddr*>(&sender), &senderLength);
  if (received < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    closed_ = true;
    return -1;
  }
  // The socket listens on every interface; only the server's packets are replies.
  if (received == 0 || !SameEndpoint(sender, server)) return 0;

  if (!scratch.plain.Reserve(static_cast<int>(received))) return 0;
  int decoded = 0;
  Received step = Received::kFail;
  if (protocol_) {
    step = DecodeUdpPacket(*cipher_, *protocol_, scratch.packet.get(), static_cast<int>(received), &scratch.plain.data,
                           &decoded);
    scratch.plain.Adopt();
  }
  if (step == Received::kNeedMore) return 0;
  // A packet from the server's address that fails the cipher or protocol, or a reply the
  // frame format cannot carry: the channel does not go on as if nothing had happened.
  if (step == Received::kFail || decoded + 3 > kGatewayDatagramCapacity) {
    closed_ = true;
    return -1;
  }
  // Strangers' packets and incomplete ones returned above, so only a decoded server packet
  // postpones the idle close; one that BuildReplyFrame then drops, such as a reply naming a host,
  // still counts.
  lastReceive_ = now;
  // At most 65504 decoded bytes get here, which makes a frame of 65508 and fits the 65511 the
  // caller provides.
  return BuildReplyFrame(scratch.plain.data, decoded, connectionId_, frame);
}
