#include "net/ssr_client.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/engine_alloc.h"
#include "core/engine_state.h"
#include "core/name_cache.h"
#include "net/gateway_main_loop.h"
#include "net/tunnel_codec.h"
#include "plugins/plugin_shared.h"

namespace {
int64_t TickMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// ---------------------------------------------------------------------------------------
// CSSCLient

int CSSCLient::HandleBind5() {
  encryptionEnabled_ = false;
  return CSocksClient::HandleBind5();
}

int CSSCLient::HandleBind4() {
  encryptionEnabled_ = false;
  return CSocksClient::HandleBind4();
}

int CSSCLient::AcceptGatewayConnect() {
  // The gateway is served here, without a TCP connection to the server: only the
  // server's address is needed, for the channels' UDP packets.
  const bool resolved = ResolveServerAddress(node_.host, node_.port, &serverAddress_);
  sockaddr_in local{};
  socklen_t localLength = sizeof(local);
  if (resolved && getsockname(clientSocket_, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) local = {};
  bool replied = false;
  if (socksVersion_ == 5) {
    replied = resolved ? SendSocks5Reply(kSocks5Succeeded, local.sin_addr.s_addr, local.sin_port)
                       : SendSocks5Reply(kSocks5GeneralFailure);
  } else {
    replied = resolved ? SendSocks4Reply(kSocks4Granted, local.sin_addr.s_addr, local.sin_port)
                       : SendSocks4Reply(kSocks4GatewayRejected);
  }
  return resolved && replied ? 1 : 0;
}

int CSSCLient::ConnectServer(bool udp, bool nonBlocking, sockaddr_in* resolved) {
  const int attemptLimit = Engine().service.connectAttemptLimit;
  for (int attempt = 1;; ++attempt) {
    // A connect without blocking creates the socket non-blocking and leaves it so: every
    // later call on it passes MSG_DONTWAIT and waits with poll anyway, so switching the
    // mode back would only cost two more system calls per connection.
    // No bind before the connect: the connect picks the same wildcard address and a free
    // port itself, and more cheaply than a bind to port 0 searches for one.
    int fd = socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) return 0;
    sockaddr_in server{};
    if (ResolveServerAddress(node_.host, node_.port, &server)) {
      if (resolved) *resolved = server;
      int64_t started = TickMs();
      bool connected = false;
      if (connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof(server)) == 0) {
        connected = true;
      } else if (errno == EINPROGRESS || errno == EINTR) {
        connected = WaitConnected(fd, kServerConnectTimeoutSeconds * 1000, clientSocket_);
      }
      if (connected) {
        int64_t elapsed = TickMs() - started;
        Engine().node.SetLatency(elapsed > 0 ? static_cast<int32_t>(elapsed) : 1);
        if (!udp) SetNoDelay(fd);
        serverSocket_ = fd;
        return 1;
      }
    }
    CloseSocket(fd);
    // No further attempt for a local program that is gone.
    if (attempt > attemptLimit || SocketHungUp(clientSocket_)) return 0;
  }
}

// ---------------------------------------------------------------------------------------
// CSSRCLient

CSSRCLient::CSSRCLient(int clientSocket, const NodeSettings& node, RelayWorkspace& workspace)
    : CSSCLient(clientSocket, node), workspace_(workspace) {}

CSSRCLient::~CSSRCLient() {
  protocol_.reset();
  obfs_.reset();
}

bool CSSRCLient::PrepareCodec() {
  if (!node_.IsConfigured()) return false;
  cipher_ = CreateCryptor(node_.method, node_.password);
  if (!cipher_) return false;
  protocol_ = CreatePlugin(node_.protocol, node_.protocolParam);
  obfs_ = CreatePlugin(node_.obfs, node_.obfsParam);
  if (!protocol_ || !obfs_) return false;
  DescribeServerToPlugins(node_, *cipher_, obfs_.get(), protocol_.get(), kRelayChunk);
  return true;
}

int CSSRCLient::Run() { return PrepareCodec() ? CSocksClient::Run() : 0; }

int CSSRCLient::RunTo(uint32_t address, uint16_t port) {
  return PrepareCodec() ? CSocksClient::RunTo(address, port) : 0;
}

int CSSRCLient::ConnectTarget() {
  // The Shadowsocks address header: ATYP, address, port (big-endian).
  int headerLength = 0;
  uint32_t address = 0;
  if (addressType_ == kAddressIpv4 && TextToIpv4(destinationHost_, &address)) {
    header_[0] = kAddressIpv4;
    std::memcpy(header_ + 1, &address, 4);
    headerLength = 5;
  } else {
    auto length = static_cast<uint8_t>(std::min<size_t>(destinationHost_.size(), 255));
    header_[0] = kAddressHostName;
    header_[1] = length;
    std::memcpy(header_ + 2, destinationHost_.data(), length);
    headerLength = 2 + length;
  }
  uint16_t port = htons(destinationPort_);
  std::memcpy(header_ + headerLength, &port, 2);
  headerLength += 2;
  headerLength_ = headerLength;

  int headLength = HeadSize(header_, headerLength);
  protocol_->SetHeadLength(headLength);
  obfs_->SetHeadLength(headLength);

  if (!ConnectServer(false, true, nullptr)) return 0;

  if (!addressed_) {
    sockaddr_in local{};
    socklen_t localLength = sizeof(local);
    getsockname(serverSocket_, reinterpret_cast<sockaddr*>(&local), &localLength);
    bool replied = socksVersion_ == 5 ? SendSocks5Reply(kSocks5Succeeded, local.sin_addr.s_addr, local.sin_port)
                                      : SendSocks4Reply(kSocks4Granted, local.sin_addr.s_addr, local.sin_port);
    if (!replied) return 0;
  }
  // The header goes out with the relay's first packet.
  return 1;
}

bool CSSRCLient::SendFirstPacket() {
  // A redirected program has mostly sent its first bytes while the server was connected:
  // they go out in one packet with the header, so the server reads both with one receive
  // and meets the destination with the request in hand, and the connection costs a send
  // less on each side. The plug-ins were told the header's length, so their first frame
  // starts with it either way. A SOCKS program sends its first bytes only once it has the
  // reply, and a program may wait for the server to speak first: the header goes alone
  // then, at once.
  RelayBuffer& toServer = workspace_.toServer;
  const int room = std::clamp(toServer.size, kRelayFirstRead, kRelayChunk);
  if (!toServer.Reserve(room)) return false;
  std::memcpy(toServer.data, header_, static_cast<size_t>(headerLength_));
  // Nothing there yet, or the program's end (which the relay sees again): 0 bytes join it.
  const int first =
      addressed_ ? std::max(Receive(clientSocket_, toServer.data + headerLength_, room - headerLength_, 0), 0) : 0;
  toServer.NoteUsed(headerLength_ + first);
  const int sent = SendToServer(toServer, headerLength_ + first, kHeaderSendTimeoutSeconds);
  headerLength_ = 0;
  if (sent < 0) return false;
  // The counter counts the program's bytes, not the header's.
  if (first > 0) Engine().node.AddUpload(first);
  return true;
}

int CSSRCLient::SendData(int socket, const uint8_t* data, int length, int timeout) {
  if (!data || length < 0) return -1;
  if (!(encryptionEnabled_ && socket == serverSocket_)) {
    if (length == 0) return 0;
    return SendAll(socket, data, length, timeout) == length ? length : -1;
  }
  RelayBuffer& buffer = workspace_.toServer;
  if (!buffer.Reserve(std::max(length, kRelayFirstRead))) return -1;
  if (length > 0 && data != buffer.data) std::memmove(buffer.data, data, static_cast<size_t>(length));
  buffer.NoteUsed(length);
  return SendToServer(buffer, length, timeout);
}

int CSSRCLient::SendToServer(RelayBuffer& buffer, int length, int timeout) {
  if (!encryptionEnabled_) {
    if (length <= 0) return 0;
    return SendAll(serverSocket_, buffer.data, length, timeout) == length ? length : -1;
  }
  int plainLength = 0;
  bool built = protocol_->ClientPreEncrypt(&buffer.data, length, &plainLength);
  buffer.Adopt();
  if (!built) return -1;
  buffer.NoteUsed(plainLength);
  // In place: the cipher needs room for its IV in front of the first bytes it sends.
  if (!buffer.Reserve(plainLength + kMaxIVLength)) return -1;
  int wireLength = plainLength;
  if (plainLength >= 1) cipher_->Encrypt(buffer.data, plainLength, buffer.data, &wireLength);
  buffer.NoteUsed(wireLength);
  int encodedLength = 0;
  built = obfs_->ClientEncode(&buffer.data, wireLength, buffer.size, &encodedLength);
  buffer.Adopt();
  if (!built) return -1;
  buffer.NoteUsed(encodedLength);
  if (encodedLength <= 0) return 0;
  return SendAll(serverSocket_, buffer.data, encodedLength, timeout) == encodedLength ? encodedLength : -1;
}

Received CSSRCLient::ReceiveFromServer(RelayBuffer& buffer, int readSize, int* length, int* received, int* sendBack,
                                       int timeout) {
  *length = 0;
  *sendBack = 0;
  *received = Receive(serverSocket_, buffer.data, readSize, timeout);
  if (*received < 0 || (*received == 0 && timeout != 0)) return Received::kFail;
  if (*received == 0) return Received::kNeedMore;
  buffer.NoteUsed(*received);
  if (!encryptionEnabled_) {
    *length = *received;
    return Received::kData;
  }
  int decoded = 0;
  Received step = obfs_->ClientDecode(&buffer.data, *received, buffer.size, &decoded, sendBack);
  buffer.Adopt();
  if (step != Received::kData) return step;
  buffer.NoteUsed(decoded);
  int plainLength = 0;
  cipher_->Decrypt(buffer.data, decoded, buffer.data, &plainLength);
  // No plain bytes yet: the server's IV is still incomplete.
  if (plainLength <= 0) return Received::kNeedMore;
  int delivered = 0;
  step = protocol_->ClientPostDecrypt(&buffer.data, plainLength, &delivered);
  buffer.Adopt();
  if (step == Received::kData) {
    buffer.NoteUsed(delivered);
    *length = delivered;
  }
  return step;
}

namespace {
// The size of the read after one of `current` bytes that got `got`: doubled after a read
// that filled it, up to `limit`.
int NextReadSize(int current, int got, int limit) { return got == current ? std::min(current * 2, limit) : current; }
}  // namespace

int CSSRCLient::RelayTcp() {
  RelayBuffer& fromServer = workspace_.fromServer;
  RelayBuffer& toServer = workspace_.toServer;
  // A thread's buffers keep the size an earlier connection grew them to.
  int fromServerRead = std::clamp(fromServer.size, kRelayFirstRead, kRelayMaxRead);
  int fromClientRead = std::clamp(toServer.size, kRelayFirstRead, kRelayChunk);
  CNodeInfo& node = Engine().node;
  // POLLRDHUP tells whether the peer's close came in with its last bytes: once those are
  // read, the relay ends without another poll and a receive that would only find the close.
  pollfd sockets[2] = {{clientSocket_, POLLIN | POLLRDHUP, 0}, {serverSocket_, POLLIN | POLLRDHUP, 0}};
  if (headerLength_ > 0 && !SendFirstPacket()) return 1;
  while (EngineRunning()) {
    sockets[0].revents = sockets[1].revents = 0;
    int ready = poll(sockets, 2, kRelayPollMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) continue;
    if ((sockets[0].revents | sockets[1].revents) & POLLNVAL) break;

    if ((sockets[0].revents & (POLLIN | POLLRDHUP | POLLERR | POLLHUP)) && EngineRunning()) {
      for (int reads = 0; reads < kRelayReadsPerWake; ++reads) {
        // Plug-ins may have handed back a smaller buffer than the read needs.
        if (!toServer.Reserve(fromClientRead)) return 1;
        // The first read finds the bytes poll saw; later ones take only what is there.
        int n = Receive(clientSocket_, toServer.data, fromClientRead, reads == 0 ? kRelayIoTimeoutSeconds : 0);
        if (n < 0 || (n == 0 && reads == 0)) return 1;
        if (n == 0) break;
        toServer.NoteUsed(n);
        int sent = SendToServer(toServer, n, kRelayIoTimeoutSeconds);
        if (sent < 0) return 1;
        if (sent > 0) node.AddUpload(sent);
        const bool filled = n == fromClientRead;
        fromClientRead = NextReadSize(fromClientRead, n, kRelayChunk);
        if (!filled && (sockets[0].revents & POLLRDHUP)) return 1;  // drained up to the close
        if (!filled) break;  // drained for now
      }
    }
    if ((sockets[1].revents & (POLLIN | POLLRDHUP | POLLERR | POLLHUP)) && EngineRunning()) {
      for (int reads = 0; reads < kRelayReadsPerWake; ++reads) {
        if (!fromServer.Reserve(fromServerRead)) return 1;
        int length = 0, received = 0, sendBack = 0;
        // A closed or failed socket ends the relay, and so does a rejected server stream:
        // bytes after a lost packet would reach the local program out of step.
        Received step = ReceiveFromServer(fromServer, fromServerRead, &length, &received, &sendBack,
                                          reads == 0 ? kRelayIoTimeoutSeconds : 0);
        if (step == Received::kFail) return 1;
        // The obfuscator answers the server's handshake with an empty send.
        static const uint8_t kNothing = 0;
        if (sendBack && SendData(serverSocket_, &kNothing, 0, kSendBackTimeoutSeconds) < 0) return 1;
        if (step == Received::kData) {
          node.AddDownload(length);
          if (SendAll(clientSocket_, fromServer.data, length, kRelayIoTimeoutSeconds) != length) return 1;
        }
        const bool filled = received == fromServerRead;
        fromServerRead = NextReadSize(fromServerRead, received, kRelayMaxRead);
        if (!filled && (sockets[1].revents & POLLRDHUP)) return 1;
        if (!filled) break;
      }
    }
  }
  return 1;
}

int CSSRCLient::RunGateway() {
  GatewayConnection connection;
  connection.clientSocket = clientSocket_;
  connection.serverAddress = serverAddress_;
  connection.sendToClient = [this](const uint8_t* data, int length, int timeout) {
    return SendData(clientSocket_, data, length, timeout);
  };
  CSSRTCPUDPMainLoop gateway(std::move(connection), node_);
  return node_.IsConfigured() ? gateway.MainLoop() : 1;
}
