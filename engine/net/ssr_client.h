#pragma once
// CSSCLient / CSSRCLient: a local connection relayed to the ShadowsocksR server. After the
// SOCKS handshake it connects to the server, sends the address header of the requested
// destination and copies data both ways: towards the server through the protocol
// plug-in, the stream cipher and the obfuscator; back through the same in reverse.

#include <memory>

#include "net/relay_buffer.h"
#include "net/socks_client.h"
#include "plugins/obfs.h"

// The most a read from the local program hands the plug-ins at once: the buffer size the
// protocol plug-ins are told (their padding rules depend on it), so it stays what servers
// have always seen.
constexpr int kRelayChunk = 65507;
// Reads start at this size and double while they fill the buffer, up to kRelayChunk
// towards the server and kRelayMaxRead from it.
constexpr int kRelayFirstRead = 16384;
constexpr int kRelayMaxRead = 65536;
// A ready socket is read this often before the relay polls again, while each read fills
// its buffer: a busy stream then costs one poll per several reads.
constexpr int kRelayReadsPerWake = 8;
constexpr int kRelayPollMs = 200;
constexpr int kServerConnectTimeoutSeconds = 10;
constexpr int kHeaderSendTimeoutSeconds = 15;
constexpr int kRelayIoTimeoutSeconds = 10;
constexpr int kSendBackTimeoutSeconds = 5;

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
  // `workspace` holds the TCP relay's buffers; it belongs to the connection thread and
  // outlives this object.
  CSSRCLient(int clientSocket, const NodeSettings& node, RelayWorkspace& workspace);
  ~CSSRCLient() override;

  int Run() override;
  int RunTo(uint32_t address, uint16_t port) override;

 protected:
  // Sends `length` bytes to `socket`; towards the server through protocol plug-in, cipher
  // and obfuscator. Returns the bytes that went on the wire (> 0), 0 when the plug-ins
  // hold everything back for now (a TLS handshake in progress), -1 when the send failed
  // or timed out part-way or a plug-in could not build its output: the stream is then
  // out of step and the relay must end.
  int SendData(int socket, const uint8_t* data, int length, int timeout) override;
  // The cipher and plug-ins of this connection, told about the server; false when one
  // cannot be built.
  bool PrepareCodec();
  int ConnectTarget() override;
  int RelayTcp() override;
  int RelayUdp() override;

  // A datagram of the local program (without its 3-byte SOCKS header) as one encrypted
  // packet with a fresh IV, written to `packet` (room for a datagram and an IV), by way of
  // the engine buffer `plain`; the packet's length, or -1 when a plug-in failed.
  int EncodeDatagram(const uint8_t* datagram, int length, RelayBuffer& plain, uint8_t* packet);
  // A packet of the server decoded (by way of `plain`) into a SOCKS datagram, 00 00 00 in
  // front, written to `datagram` (*datagramLength bytes). kFail for a packet the cipher or
  // protocol rejects, or a datagram too long for the local program.
  Received DecodeDatagram(const uint8_t* packet, int length, RelayBuffer& plain, uint8_t* datagram,
                          int* datagramLength);
  int RunGateway() override;

  // The relay's receive step on the bytes waiting on the server socket, read into
  // `buffer` (at most `readSize` bytes) and decoded there in place. kData: *length bytes
  // at buffer.data to deliver; kNeedMore: nothing to deliver yet (*received tells whether
  // the socket had bytes); kFail: the socket closed or failed, or the server's stream was
  // rejected (a failed check, a malformed packet, no memory) and is out of step: the relay
  // ends. `timeout` as for Receive; 0 reads only what is there.
  Received ReceiveFromServer(RelayBuffer& buffer, int readSize, int* length, int* received, int* sendBack,
                             int timeout);
  // Sends the `length` plain bytes at buffer.data to the server through protocol plug-in,
  // cipher and obfuscator, transformed in the buffer; as they are while encryption is off.
  // Result as for SendData.
  int SendToServer(RelayBuffer& buffer, int length, int timeout);
  // Sends the address header kept by ConnectTarget, together with the program's first bytes
  // when they are there already; false when the send failed.
  bool SendFirstPacket();

  RelayWorkspace& workspace_;
  // The Shadowsocks address header of the destination, until the first packet carries it.
  uint8_t header_[1 + 1 + 255 + 2] = {};
  int headerLength_ = 0;
  std::unique_ptr<CObfs> protocol_;
  std::unique_ptr<CObfs> obfs_;
};
