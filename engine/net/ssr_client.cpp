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
    int fd = socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    if (nonBlocking) SetNonBlocking(fd, true);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof(any)) != 0) {
      CloseSocket(fd);
      return 0;
    }
    sockaddr_in server{};
    if (ResolveServerAddress(node_.host, node_.port, &server)) {
      if (resolved) *resolved = server;
      int64_t started = TickMs();
      bool connected = false;
      if (connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof(server)) == 0) {
        connected = true;
      } else if (errno == EINPROGRESS || errno == EINTR) {
        int error = 0;
        socklen_t length = sizeof(error);
        connected = WaitWritable(fd, kServerConnectTimeoutSeconds * 1000) == 1 &&
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
      }
      if (connected) {
        int64_t elapsed = TickMs() - started;
        Engine().node.SetLatency(elapsed > 0 ? static_cast<int32_t>(elapsed) : 1);
        if (nonBlocking) SetNonBlocking(fd, false);
        if (!udp) SetNoDelay(fd);
        serverSocket_ = fd;
        return 1;
      }
    }
    CloseSocket(fd);
    if (attempt > attemptLimit) return 0;
  }
}

// ---------------------------------------------------------------------------------------
// CSSRCLient

bool RelayBuffer::Reserve(int needed) {
  if (needed <= size) return true;
  void* grown = EngineRealloc(data, needed);
  if (!grown) return false;
  data = static_cast<uint8_t*>(grown);
  size = needed;
  return true;
}

RelayBuffer::~RelayBuffer() { EngineFree(data); }

CSSRCLient::CSSRCLient(int clientSocket, const NodeSettings& node) : CSSCLient(clientSocket, node) {}

CSSRCLient::~CSSRCLient() {
  protocol_.reset();
  obfs_.reset();
}

int CSSRCLient::Run() {
  if (!node_.IsConfigured()) return 0;
  cipher_ = CreateCryptor(node_.method, node_.password);
  if (!cipher_) return 0;
  protocol_ = CreatePlugin(node_.protocol, node_.protocolParam);
  obfs_ = CreatePlugin(node_.obfs, node_.obfsParam);
  if (!protocol_ || !obfs_) return 0;
  DescribeServerToPlugins(node_, *cipher_, obfs_.get(), protocol_.get(), kRelayChunk);
  return CSocksClient::Run();
}

int CSSRCLient::ConnectTarget() {
  // The Shadowsocks address header: ATYP, address, port (big-endian).
  uint8_t header[1 + 1 + 255 + 2];
  int headerLength = 0;
  uint32_t address = 0;
  if (addressType_ == kAddressIpv4 && TextToIpv4(destinationHost_, &address)) {
    header[0] = kAddressIpv4;
    std::memcpy(header + 1, &address, 4);
    headerLength = 5;
  } else {
    auto length = static_cast<uint8_t>(std::min<size_t>(destinationHost_.size(), 255));
    header[0] = kAddressHostName;
    header[1] = length;
    std::memcpy(header + 2, destinationHost_.data(), length);
    headerLength = 2 + length;
  }
  uint16_t port = htons(destinationPort_);
  std::memcpy(header + headerLength, &port, 2);
  headerLength += 2;

  int headLength = HeadSize(header, headerLength);
  protocol_->SetHeadLength(headLength);
  obfs_->SetHeadLength(headLength);

  if (!ConnectServer(false, true, nullptr)) return 0;

  sockaddr_in local{};
  socklen_t localLength = sizeof(local);
  getsockname(serverSocket_, reinterpret_cast<sockaddr*>(&local), &localLength);
  bool replied = socksVersion_ == 5 ? SendSocks5Reply(kSocks5Succeeded, local.sin_addr.s_addr, local.sin_port)
                                    : SendSocks4Reply(kSocks4Granted, local.sin_addr.s_addr, local.sin_port);
  if (!replied) return 0;
  return SendData(serverSocket_, header, headerLength, kHeaderSendTimeoutSeconds) >= 0 ? 1 : 0;
}

int CSSRCLient::SendData(int socket, const uint8_t* data, int length, int timeout) {
  if (!data || length < 0) return -1;
  auto sendWhole = [&](const uint8_t* bytes, int count) {
    return SendAll(socket, bytes, count, timeout) == count ? count : -1;
  };
  if (!(encryptionEnabled_ && socket == serverSocket_)) return length > 0 ? sendWhole(data, length) : 0;

  // Plug-ins may replace these buffers, so they come from the engine allocator and
  // whatever the pointers hold afterwards is released here.
  auto* plain = static_cast<uint8_t*>(EngineAlloc(std::max(length, 1)));
  if (!plain) return -1;
  std::memcpy(plain, data, length);
  int plainLength = 0;
  if (!protocol_->ClientPreEncrypt(&plain, length, &plainLength)) {
    EngineFree(plain);
    return -1;
  }

  int capacity = plainLength + 100;
  auto* wire = static_cast<uint8_t*>(EngineAlloc(capacity));
  if (!wire) {
    EngineFree(plain);
    return -1;
  }
  int wireLength = plainLength;
  if (plainLength >= 1) cipher_->Encrypt(plain, plainLength, wire, &wireLength);
  EngineFree(plain);

  int encodedLength = 0;
  int result = -1;
  if (obfs_->ClientEncode(&wire, wireLength, capacity, &encodedLength)) {
    result = encodedLength > 0 ? sendWhole(wire, encodedLength) : 0;
  }
  EngineFree(wire);
  return result;
}

Received CSSRCLient::ReceiveData(int socket, RelayBuffer& buffer, int capacity, int* length, int* sendBack,
                                 int timeout) {
  *length = 0;
  *sendBack = 0;
  const bool decode = encryptionEnabled_ && socket == serverSocket_;
  if (!decode) {
    int received = Receive(socket, buffer.data, capacity, timeout);
    if (received <= 0) return Received::kFail;
    *length = received;
    return Received::kData;
  }
  auto* work = static_cast<uint8_t*>(EngineAlloc(capacity));
  if (!work) return Received::kFail;
  int received = Receive(socket, work, capacity, timeout);
  if (received <= 0) {
    EngineFree(work);
    return Received::kFail;
  }
  int decoded = 0;
  Received step = obfs_->ClientDecode(&work, received, capacity, &decoded, sendBack);
  if (step != Received::kData) {
    EngineFree(work);
    return step;
  }
  auto* plain = static_cast<uint8_t*>(EngineAlloc(std::max(decoded, capacity)));
  if (!plain) {
    EngineFree(work);
    return Received::kFail;
  }
  int plainLength = 0;
  cipher_->Decrypt(work, decoded, plain, &plainLength);
  EngineFree(work);
  int delivered = 0;
  // No plain bytes yet: the server's IV is still incomplete.
  step = plainLength > 0 ? protocol_->ClientPostDecrypt(&plain, plainLength, &delivered) : Received::kNeedMore;
  if (step == Received::kData && !buffer.Reserve(delivered)) step = Received::kFail;
  if (step == Received::kData) {
    std::memcpy(buffer.data, plain, delivered);
    *length = delivered;
  }
  EngineFree(plain);
  return step;
}

int CSSRCLient::RelayTcp() {
  RelayBuffer relayBuffer;
  if (!relayBuffer.Reserve(kRelayBufferSize)) return 0;
  CNodeInfo& node = Engine().node;
  pollfd sockets[2] = {{clientSocket_, POLLIN, 0}, {serverSocket_, POLLIN, 0}};
  while (EngineRunning()) {
    sockets[0].revents = sockets[1].revents = 0;
    int ready = poll(sockets, 2, kRelayPollMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) continue;
    if ((sockets[0].revents | sockets[1].revents) & POLLNVAL) break;
    for (int i = 0; i < 2 && EngineRunning(); ++i) {
      if (!(sockets[i].revents & (POLLIN | POLLERR | POLLHUP))) continue;
      const bool fromServer = i == 1;
      int sendBack = 0;
      int n = 0;
      Received step = ReceiveData(sockets[i].fd, relayBuffer, kRelayChunk, &n, &sendBack, kRelayIoTimeoutSeconds);
      // A closed or failed socket ends the relay, and so does a rejected server stream:
      // bytes after a lost packet would reach the local program out of step.
      if (step == Received::kFail) return 1;
      // The obfuscator answers the server's handshake with an empty send.
      if (sendBack && SendData(serverSocket_, relayBuffer.data, 0, kSendBackTimeoutSeconds) < 0) return 1;
      if (step == Received::kNeedMore) continue;
      if (fromServer) {
        node.AddDownload(n);
        if (SendData(clientSocket_, relayBuffer.data, n, kRelayIoTimeoutSeconds) < 0) return 1;
      } else {
        int sent = SendData(serverSocket_, relayBuffer.data, n, kRelayIoTimeoutSeconds);
        if (sent < 0) return 1;
        if (sent > 0) node.AddUpload(sent);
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
