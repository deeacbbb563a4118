#pragma once
// CGatewayChannel: one connection id of a UDP gateway, with its own UDP socket towards
// the server, its own cipher and plug-ins. Every datagram goes out as one ShadowsocksR
// UDP packet with a fresh IV; every reply comes back as one reply frame. Channels are
// recycled for other connection ids and only destroyed with their gateway.
//
// Every member except the constructor and the destructor runs with Lock() held; the
// gateway takes the channel list lock before a channel's lock, never the other way.

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/node_info.h"
#include "crypto/cryptor.h"
#include "net/gateway_frame.h"
#include "net/relay_buffer.h"
#include "plugins/obfs.h"

constexpr int kGatewayDatagramCapacity = 65507;
// Room for the largest reply frame: a decoded reply of up to 65507 bytes plus the 4 bytes
// by which a frame is longer.
constexpr int kGatewayReplyFrameCapacity = kGatewayDatagramCapacity + 4;

// The buffers a gateway worker lends the channels for one datagram at a time: allocated
// once per worker, not once per datagram.
struct GatewayScratch {
  // Room for any packet a channel receives or sends: a datagram with the protocol's
  // additions and the IV.
  static constexpr int kPacketCapacity = kGatewayDatagramCapacity + 2048;
  GatewayScratch();
  bool Valid() const { return packet != nullptr; }
  RelayBuffer plain;  // an engine buffer: the plug-ins may replace it
  std::unique_ptr<uint8_t[]> packet;
};

class CGatewayChannel {
 public:
  explicit CGatewayChannel(const NodeSettings& node);
  ~CGatewayChannel();
  CGatewayChannel(const CGatewayChannel&) = delete;
  CGatewayChannel& operator=(const CGatewayChannel&) = delete;

  // False when the node's cipher could not be built; such a channel is never opened.
  bool HasCipher() const { return cipher_ != nullptr; }
  std::mutex& Lock() { return lock_; }

  // Takes a new UDP socket bound to 0.0.0.0 port 0 and starts fresh cipher and plug-in
  // state; counts the channel as a connection. False when no socket could be had.
  bool Open(int64_t now);
  // Closes the socket (uncounting it) and forgets id, flags, times and destination.
  void Close();
  // After a socket error: the channel is skipped until it is recycled or destroyed.
  void MarkClosed() { closed_ = true; }
  void Assign(uint8_t flags, uint16_t connectionId, const GatewayDestination& destination);

  bool IsOpen() const { return !closed_; }
  int Socket() const { return socket_; }
  // Counts the channel's openings: a socket number seen before a reopening may name the
  // new socket (or none, for a moment) and its poll events are not this opening's.
  uint64_t Opening() const { return opening_; }
  uint16_t ConnectionId() const { return connectionId_; }
  const GatewayDestination& Destination() const { return destination_; }
  const std::string& DestinationText() const { return destinationText_; }
  // True when no datagram was sent or no reply received for `idleSeconds`.
  bool IdleSince(int64_t now, int64_t idleSeconds) const {
    return now - lastSend_ >= idleSeconds || now - lastReceive_ >= idleSeconds;
  }
  void SetLastSend(int64_t now) { lastSend_ = now; }

  // Sends the datagram of a frame body to the server. Bytes sent; 0 when nothing was sent
  // (channel closed, plug-ins missing, socket queue full); -1 on a socket error, or when
  // the protocol plug-in or memory failed (the caller then marks the channel closed).
  int SendDatagram(const uint8_t* body, int length, const GatewayFrame& frame, const sockaddr_in& server,
                   GatewayScratch& scratch);

  // Receives one packet and writes the reply frame for it to `frame` (capacity
  // kGatewayReplyFrameCapacity). Returns the frame length; 0 when nothing is to be sent
  // (nothing waiting, a stranger's packet, an empty reply); -1 when the socket failed, the
  // server's packet failed the cipher or protocol, or the reply is too long for a frame:
  // the channel is then marked closed.
  int ReceiveReply(const sockaddr_in& server, int64_t now, uint8_t* frame, GatewayScratch& scratch);

 private:
  NodeSettings node_;
  int socket_ = -1;
  uint64_t opening_ = 0;
  uint16_t connectionId_ = 0;
  bool closed_ = true;
  uint8_t flags_ = 0;
  int64_t lastSend_ = 0;
  int64_t lastReceive_ = 0;
  std::string destinationText_;
  GatewayDestination destination_;
  std::unique_ptr<CCryptor> cipher_;
  std::unique_ptr<CObfs> protocol_;
  std::unique_ptr<CObfs> obfs_;
  std::mutex lock_;
};
