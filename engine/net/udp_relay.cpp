// UDP ASSOCIATE: datagrams of the local program relayed to the server, one encrypted packet
// with its own IV per datagram, while the TCP connection of the request stays open as the
// association's lifeline.

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "core/engine_alloc.h"
#include "core/engine_state.h"
#include "net/ssr_client.h"
#include "net/tunnel_codec.h"

namespace {
constexpr int kDatagramCapacity = 65507;
constexpr int kSocksUdpHeader = 3;  // RSV (2), FRAG (1)
constexpr int kLifelineReadBytes = 100;
constexpr int kLifelineTimeoutSeconds = 1;
constexpr int kDatagramTimeoutSeconds = 5;
constexpr int kMinimumDatagram = 4;
}  // namespace

int CSSCLient::HandleUdpAssociate() {
  int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (udp < 0) {
    SendSocks5Reply(kSocks5GeneralFailure);
    return 0;
  }
  // Bound to loopback, where the SOCKS service itself listens: the association relays
  // datagrams into the tunnel, so it must not take them from other machines.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(udp, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
    SendSocks5Reply(kSocks5GeneralFailure);
    CloseSocket(udp);
    return 0;
  }
  if (!ConnectServer(true, false, &serverAddress_)) {
    CloseSocket(udp);
    return 0;
  }
  socklen_t length = sizeof(local);
  getsockname(udp, reinterpret_cast<sockaddr*>(&local), &length);
  clientUdpSocket_ = udp;
  return SendSocks5Reply(kSocks5Succeeded, local.sin_addr.s_addr, local.sin_port) ? 1 : 0;
}

int CSSRCLient::SendDatagram(const uint8_t* datagram, int length) {
  auto* plain = static_cast<uint8_t*>(EngineAlloc(std::max(length, 1)));
  if (!plain) return -1;
  std::memcpy(plain, datagram, length);
  uint8_t* packet = nullptr;
  int packetLength = 0;
  bool encoded = EncodeUdpPacket(*cipher_, *protocol_, &plain, length, &packet, &packetLength);
  EngineFree(plain);
  if (!encoded) return -1;
  int sent = SendTo(serverSocket_, packet, packetLength, reinterpret_cast<const sockaddr*>(&serverAddress_),
                    sizeof(serverAddress_), kDatagramTimeoutSeconds);
  EngineFree(packet);
  return sent;
}

Received CSSRCLient::DecodeDatagram(const uint8_t* packet, int length, RelayBuffer& out, int* datagramLength) {
  *datagramLength = 0;
  auto* plain = static_cast<uint8_t*>(EngineAlloc(std::max(length, kDatagramCapacity)));
  if (!plain) return Received::kFail;
  int decoded = 0;
  Received step = DecodeUdpPacket(*cipher_, *protocol_, packet, length, &plain, &decoded);
  if (step == Received::kData && !out.Reserve(decoded + kSocksUdpHeader)) step = Received::kFail;
  if (step == Received::kData) {
    std::memset(out.data, 0, kSocksUdpHeader);
    std::memcpy(out.data + kSocksUdpHeader, plain, decoded);
    *datagramLength = decoded + kSocksUdpHeader;
  }
  EngineFree(plain);
  return step;
}

int CSSRCLient::RelayUdp() {
  RelayBuffer buffer, reply;
  if (!buffer.Reserve(kDatagramCapacity)) return 0;
  CNodeInfo& node = Engine().node;
  pollfd sockets[3] = {{clientSocket_, POLLIN, 0}, {serverSocket_, POLLIN, 0}, {clientUdpSocket_, POLLIN, 0}};
  while (EngineRunning()) {
    for (pollfd& p : sockets) p.revents = 0;
    int ready = poll(sockets, 3, kRelayPollMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) continue;
    if ((sockets[0].revents | sockets[1].revents | sockets[2].revents) & POLLNVAL) break;

    if (sockets[0].revents) {
      // The lifeline carries nothing; its close ends the association.
      if (Receive(clientSocket_, buffer.data, kLifelineReadBytes, kLifelineTimeoutSeconds) < 0) break;
    }
    if (sockets[2].revents) {
      sockaddr_in sender{};
      socklen_t senderLength = sizeof(sender);
      int n = ReceiveFrom(clientUdpSocket_, buffer.data, kDatagramCapacity, reinterpret_cast<sockaddr*>(&sender),
                          &senderLength, kDatagramTimeoutSeconds);
      if (n <= 0) break;
      if ((udpClientAddress_ != 0 && sender.sin_addr.s_addr != udpClientAddress_) ||
          (udpClientPort_ != 0 && sender.sin_port != udpClientPort_))
        break;
      clientUdpAddress_ = sender;
      if (n >= kMinimumDatagram) {
        int sent = SendDatagram(buffer.data + kSocksUdpHeader, n - kSocksUdpHeader);
        if (sent < 0) break;
        if (sent > 0) node.AddUpload(sent);
      }
    }
    if (sockets[1].revents) {
      int n = ReceiveFrom(serverSocket_, buffer.data, kDatagramCapacity, nullptr, nullptr, kDatagramTimeoutSeconds);
      if (n <= 0) break;
      int datagram = 0;
      // The server's socket is connected, so its packets come from the server alone: one
      // that fails the cipher or protocol means a server or path that does not speak this
      // association's settings, and the association ends rather than drop replies silently.
      Received step = DecodeDatagram(buffer.data, n, reply, &datagram);
      if (step == Received::kFail || datagram > kDatagramCapacity) break;
      if (step == Received::kData) {
        node.AddDownload(datagram);
        if (SendTo(clientUdpSocket_, reply.data, datagram, reinterpret_cast<const sockaddr*>(&clientUdpAddress_),
                   sizeof(clientUdpAddress_), kDatagramTimeoutSeconds) < 0)
          break;
      }
    }
  }
  return 1;
}
