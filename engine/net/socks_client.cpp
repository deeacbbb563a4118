#include "net/socks_client.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/engine_state.h"

CSocksClient::CSocksClient(int clientSocket, const NodeSettings& node) : node_(node), clientSocket_(clientSocket) {}

CSocksClient::~CSocksClient() {
  CloseSocket(clientSocket_);
  CloseSocket(serverSocket_);
  CloseSocket(clientUdpSocket_);
}

int CSocksClient::Run() {
  // The local socket has no-delay set already: it inherits the listening socket's.
  int version = 0;
  // SOCKS 4 sends at least nine bytes before waiting for an answer, SOCKS 5 two, and three
  // whenever it offers a method at all (a greeting that offers none is refused): the
  // usual greeting 05 01 00 comes in with one receive.
  if (!ReadClientByte(&version, 3) || (version != 4 && version != 5)) return HandleOtherProtocol();
  socksVersion_ = static_cast<uint8_t>(version);
  if (version == 5) {
    if (!NegotiateMethod() || !Authenticate() || !HandleSocks5Request()) return 0;
  } else if (!HandleSocks4Request()) {
    return 0;
  }
  return Relay();
}

int CSocksClient::RunTo(uint32_t address, uint16_t port) {
  addressed_ = true;
  command_ = kSocksConnect;
  addressType_ = kAddressIpv4;
  destinationHost_ = Ipv4ToText(address);
  destinationPort_ = ntohs(port);
  // Never the UDP gateway: only a program's own connection to this machine reaches it,
  // and such a connection is never redirected.
  return ConnectTarget() ? RelayTcp() : 0;
}

int CSocksClient::ReadClientByte(int* value, int belonging) {
  if (aheadAt_ == aheadCount_) {
    // After an answer the client's next bytes cannot be there yet: waiting first saves a
    // receive that would only find nothing.
    if (answered_ && WaitReadable(clientSocket_, kHandshakeTimeoutSeconds * 1000) <= 0) return 0;
    answered_ = false;
    const int wanted = std::clamp(belonging, 1, static_cast<int>(sizeof aheadBytes_));
    const int received = Receive(clientSocket_, aheadBytes_, wanted, kHandshakeTimeoutSeconds);
    if (received <= 0) return 0;
    aheadCount_ = received;
    aheadAt_ = 0;
  }
  *value = aheadBytes_[aheadAt_++];
  return 1;
}

bool CSocksClient::ReceiveExactFromClient(uint8_t* buffer, int length) {
  while (length > 0 && aheadAt_ < aheadCount_) {
    *buffer++ = aheadBytes_[aheadAt_++];
    --length;
  }
  if (length == 0) return true;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(kHandshakeTimeoutSeconds);
  return ReceiveExact(clientSocket_, buffer, length, [&] {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
  });
}

bool CSocksClient::SendSocks5Reply(uint8_t reply, uint32_t address, uint16_t port) {
  uint8_t bytes[10] = {0x05, reply, 0x00, kAddressIpv4};
  std::memcpy(bytes + 4, &address, 4);
  std::memcpy(bytes + 8, &port, 2);
  return SendToClient(bytes, sizeof(bytes)) == static_cast<int>(sizeof(bytes));
}

bool CSocksClient::SendSocks4Reply(uint8_t code, uint32_t address, uint16_t port) {
  uint8_t bytes[8] = {0x00, code};
  std::memcpy(bytes + 2, &port, 2);
  std::memcpy(bytes + 4, &address, 4);
  return SendToClient(bytes, sizeof(bytes)) == static_cast<int>(sizeof(bytes));
}

int CSocksClient::NegotiateMethod() {
  if (socksVersion_ != 5) return 1;
  int count = 0;
  if (!ReadClientByte(&count)) return 0;
  // The server picks one of the offered methods; clients commonly offer GSSAPI or
  // user/password beside "no authentication" (curl sends 05 02 00 01). No credentials
  // are ever configured, so "no authentication" is the one method the service can
  // select, and the whole list is read first: a byte of it left unread would be taken
  // for the request.
  bool noAuthenticationOffered = false;
  for (int i = 0; i < count; ++i) {
    int method = 0;
    if (!ReadClientByte(&method, count - i)) return 0;
    if (method == 0x00) noAuthenticationOffered = true;
  }
  const uint8_t answer[2] = {0x05, static_cast<uint8_t>(noAuthenticationOffered ? 0x00 : 0xFF)};
  int sent = SendToClient(answer, 2);
  return noAuthenticationOffered && sent == 2 ? 1 : 0;
}

int CSocksClient::HandleSocks5Request() {
  int version = 0, command = 0, reserved = 0, addressType = 0;
  // VER, CMD, RSV and ATYP come together; each missing one has its own answer.
  if (!ReadClientByte(&version, 4) || (version != 5 && version != 4)) return 0;
  socksVersion_ = static_cast<uint8_t>(version);
  if (!ReadClientByte(&command, 3)) {
    SendSocks5Reply(kSocks5CommandNotSupported);
    return 0;
  }
  if (!ReadClientByte(&reserved, 2)) {
    SendSocks5Reply(kSocks5GeneralFailure);
    return 0;
  }
  if (!ReadClientByte(&addressType)) {
    SendSocks5Reply(kSocks5AddressTypeNotSupported);
    return 0;
  }
  if (command != kSocksConnect && command != kSocksBind && command != kSocksUdpAssociate) return 0;

  uint32_t address = 0;  // network order
  uint16_t port = 0;     // network order
  std::string hostName;
  if (addressType == kAddressIpv4) {
    uint8_t bytes[6];
    if (!ReceiveExactFromClient(bytes, 6)) return 0;
    std::memcpy(&address, bytes, 4);
    std::memcpy(&port, bytes + 4, 2);
  } else if (addressType == kAddressHostName) {
    int length = 0;
    if (!ReadClientByte(&length) || length == 0) return 0;
    uint8_t bytes[255 + 2];
    if (!ReceiveExactFromClient(bytes, length + 2)) return 0;
    hostName.assign(reinterpret_cast<char*>(bytes), length);
    std::memcpy(&port, bytes + length, 2);
  } else {
    SendSocks5Reply(kSocks5AddressTypeNotSupported);
    return 0;
  }
  if (command == kSocksConnect && addressType == kAddressIpv4 && (address == 0 || port == 0)) return 0;

  reserved_ = static_cast<uint8_t>(reserved);
  command_ = static_cast<uint8_t>(command);
  addressType_ = static_cast<uint8_t>(addressType);
  if (command == kSocksUdpAssociate) {
    udpClientPort_ = port;
    if (addressType == kAddressIpv4) udpClientAddress_ = address;
    return HandleUdpAssociate();
  }
  destinationPort_ = ntohs(port);
  destinationHost_ = addressType == kAddressIpv4 ? Ipv4ToText(address) : hostName;
  if (command == kSocksConnect) return HandleConnect();
  if (addressType == kAddressIpv4) bindExpectedPeer_ = address;
  return HandleBind5();
}

bool CSocksClient::ReadSocks4String(std::string* value) {
  value->clear();
  for (int i = 0; i <= 255; ++i) {
    int byte = 0;
    if (!ReadClientByte(&byte)) return false;
    if (byte == 0) return true;
    if (i == 255) return false;
    value->push_back(static_cast<char>(byte));
  }
  return false;
}

int CSocksClient::HandleSocks4Request() {
  int command = 0;
  if (!ReadClientByte(&command)) {
    SendSocks4Reply(kSocks4Rejected);
    return 0;
  }
  if (command != kSocksConnect && command != kSocksBind) return 0;
  command_ = static_cast<uint8_t>(command);
  addressType_ = kAddressIpv4;
  uint8_t bytes[6];
  if (!ReceiveExactFromClient(bytes, 6)) return 0;
  uint16_t port = 0;
  uint32_t address = 0;
  std::memcpy(&port, bytes, 2);
  std::memcpy(&address, bytes + 2, 4);
  uint32_t hostOrder = ntohl(address);
  if (hostOrder != 0 && hostOrder <= 0xFF) addressType_ = kAddressHostName;  // 0.0.0.x: SOCKS 4a
  if (address == 0 || port == 0) return 0;

  std::string userId, hostName;
  if (!ReadSocks4String(&userId)) {
    SendSocks4Reply(kSocks4Rejected);
    return 0;
  }
  if (addressType_ == kAddressHostName && (!ReadSocks4String(&hostName) || hostName.empty())) {
    SendSocks4Reply(kSocks4Rejected);
    return 0;
  }
  destinationPort_ = ntohs(port);
  destinationHost_ = addressType_ == kAddressHostName ? hostName : Ipv4ToText(address);
  if (command == kSocksConnect) return HandleConnect();
  if (addressType_ == kAddressIpv4) bindExpectedPeer_ = address;
  return HandleBind4();
}

int CSocksClient::HandleConnect() {
  uint32_t address = 0;
  if (TextToIpv4(destinationHost_, &address) && ntohl(address) == kGatewayAddressHostOrder &&
      destinationPort_ == kGatewayPort) {
    gatewayFlag_ = 1;
    return AcceptGatewayConnect();
  }
  return ConnectTarget();
}

int CSocksClient::HandleBind5() { return HandleBind(true); }
int CSocksClient::HandleBind4() { return HandleBind(false); }

int CSocksClient::HandleBind(bool socks5) {
  auto refuse = [&] {
    if (socks5)
      SendSocks5Reply(kSocks5GeneralFailure);
    else
      SendSocks4Reply(kSocks4Rejected);
    return 0;
  };
  auto grant = [&](const sockaddr_in& address) {
    return socks5 ? SendSocks5Reply(kSocks5Succeeded, address.sin_addr.s_addr, address.sin_port)
                  : SendSocks4Reply(kSocks4Granted, address.sin_addr.s_addr, address.sin_port);
  };

  int listenSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenSocket < 0) return refuse();
  sockaddr_in local{};
  local.sin_family = AF_INET;
  socklen_t length = sizeof(local);
  if (bind(listenSocket, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
      getsockname(listenSocket, reinterpret_cast<sockaddr*>(&local), &length) != 0 || listen(listenSocket, 1) != 0) {
    CloseSocket(listenSocket);
    return refuse();
  }
  if (!grant(local)) {
    CloseSocket(listenSocket);
    return 0;
  }

  // The request names the peer it expects; connections from anyone else are turned away
  // while the wait goes on. The wait also ends when the service stops or the local
  // program goes away, so that no connection outlives either.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(kBindWaitSeconds);
  bool watchClient = true;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A negative descriptor is skipped by poll.
    pollfd waits[2] = {{listenSocket, POLLIN, 0}, {watchClient ? clientSocket_ : -1, POLLIN, 0}};
    if (left <= 0 || !EngineRunning()) {
      CloseSocket(listenSocket);
      return 0;
    }
    int ready = poll(waits, 2, static_cast<int>(std::min<int64_t>(left, kBindStepMs)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;
    if (ready > 0 && waits[1].revents) {
      char byte;
      ssize_t peeked = recv(clientSocket_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
      if (peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        ready = -1;  // the local program went away
      } else if (peeked > 0) {
        watchClient = false;  // bytes sent early stay queued for the relay
      }
    }
    if (ready < 0 || (waits[0].revents & (POLLERR | POLLNVAL))) {
      CloseSocket(listenSocket);
      return 0;
    }
    if (!(waits[0].revents & POLLIN)) continue;
    sockaddr_in peer{};
    socklen_t peerLength = sizeof(peer);
    int accepted = accept4(listenSocket, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
    if (accepted < 0) continue;
    if (bindExpectedPeer_ != 0 && peer.sin_addr.s_addr != bindExpectedPeer_) {
      CloseSocket(accepted);
      continue;
    }
    serverSocket_ = accepted;
    CloseSocket(listenSocket);
    return grant(peer) ? 1 : 0;
  }
}

int CSocksClient::Relay() {
  if (command_ == kSocksUdpAssociate) return RelayUdp();
  if (gatewayFlag_) return RunGateway();
  return RelayTcp();
}
