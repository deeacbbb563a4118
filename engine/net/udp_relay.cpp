// UDP ASSOCIATE: datagrams of the local program relayed to the server, one encrypted packet
// with its own IV per datagram, while the TCP connection of the request stays open as the
// association's lifeline.

#include <arpa/inet.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "core/engine_state.h"
#include "net/datagram_batch.h"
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

namespace {
// An epoll instance over a few sockets, each known by its index.
class SocketWatch {
 public:
  SocketWatch() : fd_(epoll_create1(EPOLL_CLOEXEC)) {}
  ~SocketWatch() { CloseSocket(fd_); }
  SocketWatch(const SocketWatch&) = delete;
  SocketWatch& operator=(const SocketWatch&) = delete;
  bool Add(int socket, uint32_t index) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u32 = index;
    return fd_ >= 0 && epoll_ctl(fd_, EPOLL_CTL_ADD, socket, &event) == 0;
  }
  // Waits at most `timeoutMs` for any socket to be ready, and sets the events of each ready
  // one at its index in `events`. The number of ready sockets, 0 after the time-out or an
  // interruption, -1 on failure.
  int Wait(uint32_t* events, int timeoutMs) {
    epoll_event ready[4];
    int count = epoll_wait(fd_, ready, 4, timeoutMs);
    if (count < 0) return errno == EINTR ? 0 : -1;
    for (int i = 0; i < count; ++i) events[ready[i].data.u32] = ready[i].events;
    return count;
  }

 private:
  int fd_;
};

// What a decoded datagram or a packet may grow by on its way: the SOCKS header in front
// of a datagram to the local program, the IV in front of a packet to the server.
constexpr int kSlotBytes = kDatagramCapacity + kMaxIVLength;
}  // namespace

int CSSRCLient::EncodeDatagram(const uint8_t* datagram, int length, RelayBuffer& plain, uint8_t* packet) {
  if (!plain.Reserve(std::max(length, 1))) return -1;
  std::memcpy(plain.data, datagram, static_cast<size_t>(length));
  int packetLength = 0;
  bool encoded = EncodeUdpPacket(*cipher_, *protocol_, &plain.data, length, packet, kSlotBytes, &packetLength);
  plain.Adopt();
  return encoded ? packetLength : -1;
}

Received CSSRCLient::DecodeDatagram(const uint8_t* packet, int length, RelayBuffer& plain, uint8_t* datagram,
                                    int* datagramLength) {
  *datagramLength = 0;
  if (!plain.Reserve(std::max(length, 1))) return Received::kFail;
  int decoded = 0;
  Received step = DecodeUdpPacket(*cipher_, *protocol_, packet, length, &plain.data, &decoded);
  plain.Adopt();
  if (step != Received::kData) return step;
  if (decoded > kDatagramCapacity - kSocksUdpHeader) return Received::kFail;
  std::memset(datagram, 0, kSocksUdpHeader);
  std::memcpy(datagram + kSocksUdpHeader, plain.data, static_cast<size_t>(decoded));
  *datagramLength = decoded + kSocksUdpHeader;
  return step;
}

int CSSRCLient::RelayUdp() {
  // Everything a datagram needs is set up once per association: the cipher and plug-ins
  // (built with the connection), the server's address (resolved by the connect), and
  // these buffers. Every datagram that has queued is taken with one receive, and what
  // they become is sent with one send.
  DatagramBatch received(kSlotBytes), toSend(kSlotBytes);
  RelayBuffer plain;
  if (!received.Valid() || !toSend.Valid()) return 0;
  int lengths[DatagramBatch::kCapacity];
  uint8_t lifeline[kLifelineReadBytes];
  CNodeInfo& node = Engine().node;
  // The three sockets are registered with an epoll instance once: a wake-up then costs the
  // wait alone, where poll would register and unregister each socket every time.
  SocketWatch watch;
  const int sockets[3] = {clientSocket_, serverSocket_, clientUdpSocket_};
  for (int i = 0; i < 3; ++i)
    if (!watch.Add(sockets[i], static_cast<uint32_t>(i))) return 0;
  while (EngineRunning()) {
    uint32_t revents[3] = {};
    int ready = watch.Wait(revents, kRelayPollMs);
    if (ready < 0) break;
    if (ready == 0) continue;

    if (revents[0]) {
      // The lifeline carries nothing; its close ends the association.
      if (Receive(clientSocket_, lifeline, kLifelineReadBytes, kLifelineTimeoutSeconds) < 0) break;
    }
    if (revents[2]) {
      int count = received.Receive(clientUdpSocket_);
      if (count < 0) break;
      int packets = 0;
      for (int i = 0; i < count; ++i) {
        const sockaddr_in& sender = received.Sender(i);
        // Only the program that asked for the association may use it; an empty datagram
        // ends it, as it always has.
        if ((udpClientAddress_ != 0 && sender.sin_addr.s_addr != udpClientAddress_) ||
            (udpClientPort_ != 0 && sender.sin_port != udpClientPort_) || received.Length(i) == 0)
          return 1;
        clientUdpAddress_ = sender;
        if (received.Length(i) < kMinimumDatagram) continue;
        int packetLength = EncodeDatagram(received.Slot(i) + kSocksUdpHeader, received.Length(i) - kSocksUdpHeader,
                                          plain, toSend.Slot(packets));
        if (packetLength < 0) return 1;
        lengths[packets++] = packetLength;
      }
      int64_t sent = toSend.Send(serverSocket_, lengths, packets, nullptr, kDatagramTimeoutSeconds);
      if (sent < 0) break;
      if (sent > 0) node.AddUpload(sent);
    }
    if (revents[1]) {
      int count = received.Receive(serverSocket_);
      if (count < 0) break;
      int datagrams = 0;
      for (int i = 0; i < count; ++i) {
        if (received.Length(i) == 0) return 1;
        int datagram = 0;
        // The server's socket is connected, so its packets come from the server alone: one
        // that fails the cipher or protocol means a server or path that does not speak this
        // association's settings, and the association ends rather than drop replies silently.
        Received step = DecodeDatagram(received.Slot(i), received.Length(i), plain, toSend.Slot(datagrams), &datagram);
        if (step == Received::kFail) return 1;
        if (step == Received::kData) {
          // Counted before it is sent: once the program has it, the counter shows it.
          node.AddDownload(datagram);
          lengths[datagrams++] = datagram;
        }
      }
      if (toSend.Send(clientUdpSocket_, lengths, datagrams, &clientUdpAddress_, kDatagramTimeoutSeconds) < 0) break;
    }
  }
  return 1;
}
