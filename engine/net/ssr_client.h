#pragma once
// CSSCLient / CSSRCLient: a local connection relayed to the ShadowsocksR server. After the
// SOCKS handshake it connects to the server, sends the address header of the requested
// destination and copies data both ways: towards the server through the protocol
// plug-in, the stream cipher and the obfuscator; back through the same in reverse.

#include <memory>

#include "net/socks_client.h"
#include "plugins/obfs.h"

constexpr int kRelayChunk = 65507;
constexpr int kRelayBufferSize = 2 * kRelayChunk;
constexpr int kRelayPollMs = 200;
constexpr int kServerConnectTimeoutSeconds = 10;
constexpr int kHeaderSendTimeoutSeconds = 15;
constexpr int kRelayIoTimeoutSeconds = 10;
constexpr int kSendBackTimeoutSeconds = 5;

// The relay loop's buffer; a protocol plug-in may deliver more than one read's worth at
// once (it releases data it held back), so the buffer grows when it must.
struct RelayBuffer {
  RelayBuffer() = default;
  RelayBuffer(const RelayBuffer&) = delete;
  RelayBuffer& operator=(const RelayBuffer&) = delete;
  ~RelayBuffer();
  bool Reserve(int needed);
  uint8_t* data = nullptr;
  int size = 0;
};

class CSSCLient : public CSocksClient {
 public:
  using CSocksClient::CSocksClient;

 protected:
  int HandleUdpAssociate() override;
  int AcceptGatewayConnect() override;
  int HandleBind5() override;
  int HandleBind4() override;
  // Opens a TCP (udp = false) or UDP connection to the server into serverSocket_, with up
  // to connect-attempt-limit + 1 attempts. 1 on success.
  virtual int ConnectServer(bool udp, bool nonBlocking, sockaddr_in* resolved);

  // Data on the server socket goes through plug-ins and cipher while this is set; a BIND
  // connection relays the accepted peer's plain bytes.
  bool encryptionEnabled_ = true;
};

class CSSRCLient : public CSSCLient {
 public:
  CSSRCLient(int clientSocket, const NodeSettings& node);
  ~CSSRCLient() override;

  int Run() override;

 protected:
  // Sends `length` bytes to `socket`; towards the server through protocol plug-in, cipher
  // and obfuscator. Returns the bytes that went on the wire (> 0), 0 when the plug-ins
  // hold everything back for now (a TLS handshake in progress), -1 when the send failed
  // or timed out part-way or a plug-in could not build its output: the stream is then
  // out of step and the relay must end.
  int SendData(int socket, const uint8_t* data, int length, int timeout) override;
  int ConnectTarget() override;
  int RelayTcp() override;
  int RelayUdp() override;

  // A datagram of the local program (without its 3-byte SOCKS header) as one encrypted
  // packet with a fresh IV to the server; bytes sent or -1.
  int SendDatagram(const uint8_t* datagram, int length);
  // A packet of the server decoded into a SOCKS datagram (00 00 00 in front) in `out`
  // (*datagramLength bytes). kFail for a packet the cipher or protocol rejects.
  Received DecodeDatagram(const uint8_t* packet, int length, RelayBuffer& out, int* datagramLength);
  int RunGateway() override;

  // The relay's receive step on the bytes waiting on `socket`. kData: *length bytes in
  // `buffer` to deliver; kNeedMore: nothing to deliver yet; kFail: the socket closed or
  // failed, or the server's stream was rejected (a failed check, a malformed packet, no
  // memory) and is out of step: the relay ends.
  Received ReceiveData(int socket, RelayBuffer& buffer, int capacity, int* length, int* sendBack, int timeout);

  std::unique_ptr<CObfs> protocol_;
  std::unique_ptr<CObfs> obfs_;
};
