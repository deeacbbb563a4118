#pragma once
// CSocksClient: the server side of SOCKS 4, 4a and 5 for one accepted local connection.
// It reads the request, answers it, and hands the connection to the relay of the derived
// class. Every wait on the local program during the handshake is bounded by 5 seconds.

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/node_info.h"
#include "crypto/cryptor.h"
#include "net/socket_base.h"

enum SocksCommand : uint8_t { kSocksConnect = 1, kSocksBind = 2, kSocksUdpAssociate = 3 };
enum SocksAddressType : uint8_t { kAddressIpv4 = 1, kAddressHostName = 3, kAddressIpv6 = 4 };

// SOCKS 5 reply codes and SOCKS 4 result codes used by the engine.
constexpr uint8_t kSocks5Succeeded = 0x00;
constexpr uint8_t kSocks5GeneralFailure = 0x01;
constexpr uint8_t kSocks5CommandNotSupported = 0x07;
constexpr uint8_t kSocks5AddressTypeNotSupported = 0x08;
constexpr uint8_t kSocks4Granted = 90;
constexpr uint8_t kSocks4Rejected = 91;
constexpr uint8_t kSocks4GatewayRejected = 92;

// The UDP gateway for TUN/TAP forwarders answers CONNECTs to this address.
constexpr uint32_t kGatewayAddressHostOrder = 0x7F000001;
constexpr uint16_t kGatewayPort = 7300;

constexpr int kHandshakeTimeoutSeconds = 5;
constexpr int kBindWaitSeconds = 120;
// A BIND wait looks at the service and the local program this often.
constexpr int kBindStepMs = 200;

class CSocksClient : public CSocketBase {
 public:
  CSocksClient(int clientSocket, const NodeSettings& node);
  ~CSocksClient() override;

  virtual int Run();
  // A connection whose destination is already known (a program's connection that the
  // machine redirected to us): no SOCKS exchange, no reply; relayed to `address`:`port`
  // (network order, both non-zero) from its first byte.
  virtual int RunTo(uint32_t address, uint16_t port);
  // Gives the local socket back to the caller, who closes it: this object no longer will.
  int ReleaseClientSocket() {
    const int socket = clientSocket_;
    clientSocket_ = kInvalidSocket;
    return socket;
  }

 protected:
  virtual int SendData(int socket, const uint8_t* data, int length, int timeout) = 0;
  virtual int NegotiateMethod();
  virtual int HandleSocks4Request();
  virtual int Authenticate() { return 1; }
  virtual int HandleSocks5Request();
  virtual int HandleConnect();
  virtual int HandleUdpAssociate() = 0;
  virtual int HandleBind5();
  virtual int HandleBind4();
  virtual bool CheckCredentials(const std::string& user, const std::string& password) { return true; }
  virtual int ConnectTarget() = 0;
  virtual int AcceptGatewayConnect() = 0;
  virtual int HandleOtherProtocol() { return 0; }
  virtual int Relay();
  virtual int RelayUdp() = 0;
  virtual int RelayTcp() = 0;
  virtual int RunGateway() = 0;

  // The next handshake byte of the local program (1) or 0 when it closed, failed or stayed
  // silent. `belonging` (1-4) is how many bytes from here on surely belong to the same
  // request: as many of them as have arrived are taken with one receive, so a request
  // costs a few system calls instead of one per byte, and no byte beyond the handshake is
  // ever taken from the relay.
  int ReadClientByte(int* value, int belonging = 1);
  // Reads exactly `length` bytes, across as many segments as they come in, within the
  // handshake limit; false when the client closes, fails or stays silent.
  bool ReceiveExactFromClient(uint8_t* buffer, int length);
  int SendToClient(const void* data, int length) {
    answered_ = true;
    return SendAll(clientSocket_, data, length, kHandshakeTimeoutSeconds);
  }
  int SendToServer(const void* data, int length) {
    return SendAll(serverSocket_, data, length, kHandshakeTimeoutSeconds);
  }

  // Replies in the format of the request's version: SOCKS 5 (REP, address, port) or
  // SOCKS 4 (CD, port, address). Address and port in network order.
  bool SendSocks5Reply(uint8_t reply, uint32_t address = 0, uint16_t port = 0);
  bool SendSocks4Reply(uint8_t code, uint32_t address = 0, uint16_t port = 0);

  NodeSettings node_;
  std::unique_ptr<CCryptor> cipher_;
  int clientSocket_;
  int serverSocket_ = kInvalidSocket;
  int clientUdpSocket_ = kInvalidSocket;
  sockaddr_in clientUdpAddress_{};
  uint8_t socksVersion_ = 5;
  uint8_t command_ = 0;
  uint8_t reserved_ = 0;
  uint8_t addressType_ = 0;
  std::string destinationHost_;
  uint16_t destinationPort_ = 0;
  uint16_t udpClientPort_ = 0;     // network order; 0 accepts any
  uint32_t udpClientAddress_ = 0;  // network order; 0 accepts any
  sockaddr_in serverAddress_{};
  int gatewayFlag_ = 0;
  // The address a BIND request names (network order); 0 accepts any peer.
  uint32_t bindExpectedPeer_ = 0;
  // Handshake bytes received ahead of the parser (at most the rest of one request field
  // group), taken before any further receive.
  uint8_t aheadBytes_[4] = {};
  int aheadCount_ = 0;
  int aheadAt_ = 0;
  // An answer went to the local program since its last bytes were read.
  bool answered_ = false;
  // Set by RunTo: the program never spoke SOCKS and gets no reply.
  bool addressed_ = false;

 private:
  int HandleBind(bool socks5);
  // Reads a zero-terminated field of at most 255 bytes (SOCKS 4 USERID and 4a host).
  bool ReadSocks4String(std::string* value);
};
