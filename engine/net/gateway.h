#pragma once
// The UDP gateway for TUN/TAP forwarders. A local forwarder that opens a SOCKS CONNECT to
// 127.0.0.1:7300 sends framed datagrams on that stream (see gateway_frame.h); the
// gateway keeps one channel per connection id, sends every datagram to the server as a
// ShadowsocksR UDP packet and frames the server's replies back onto the stream.
//
// CTUNTAPProtoBase holds what every gateway shares: the worker threads and the stop rule
// (the first worker to end stops the other), the channel list with lookup and recycling,
// and the suspicious-destination check. CSSRTCPUDPMainLoop (gateway_main_loop.h) runs
// the frame reader and the reply writer.

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "core/node_info.h"
#include "net/gateway_channel.h"
#include "net/gateway_frame.h"

// A channel is closed when either direction has been quiet this long: no datagram sent,
// or no reply received (a channel that only sends, or only receives, closes too).
constexpr int64_t kGatewayIdleSeconds = 70;
// poll() watches at most this many channel sockets, so no gateway opens more channels.
constexpr int kGatewayChannelLimit = 8192;

// What the gateway uses of the connection that runs it.
struct GatewayConnection {
  int clientSocket = -1;
  sockaddr_in serverAddress{};
  // The connection's SendData on the client socket: bytes sent, or -1.
  std::function<int(const uint8_t* data, int length, int timeout)> sendToClient;
};

class CTUNTAPProtoBase {
 public:
  CTUNTAPProtoBase(GatewayConnection connection, const NodeSettings& node);
  // Closes every channel. Runs only after every worker has ended.
  virtual ~CTUNTAPProtoBase();
  CTUNTAPProtoBase(const CTUNTAPProtoBase&) = delete;
  CTUNTAPProtoBase& operator=(const CTUNTAPProtoBase&) = delete;

  // Runs the gateway until a worker ends or the engine stops; 1.
  virtual int MainLoop() = 0;

 protected:
  virtual void Worker(int type) = 0;

  // Starts Worker(type) on a detached thread entered in the worker list. False when the
  // thread could not be started.
  bool StartWorker(int type);
  // Waits (in steps of at most 500 ms) while the engine runs and no worker has ended.
  void WaitForStop();
  // Sets the stop flag and waits until every worker has left.
  void StopWorkers();
  bool Stopping() const;

  // The channel for a frame: the open channel of its connection id when the destination
  // is the same and no rebind is asked for; otherwise that channel, a closed one or a new
  // one, (re)opened on a new UDP socket. Null when none could be opened.
  CGatewayChannel* GetChannel(const GatewayFrame& frame, int64_t now);
  // Reports a destination that holds too many of this gateway's channels to the
  // suspicious-address registry.
  void CheckSuspiciousDestination(const GatewayDestination& destination);
  // Readable after a channel (re)opened on a new socket: the reply writer waits on it
  // beside the channels' sockets, so a new channel's first reply does not wait for the
  // writer's wait to run out. ReadChannelsOpened empties it.
  int ChannelsOpenedSignal() const { return channelsOpened_; }
  void ReadChannelsOpened();

  GatewayConnection connection_;
  NodeSettings node_;
  std::mutex workerLock_;
  std::condition_variable workerChanged_;
  std::set<uint32_t> workers_;
  std::atomic<bool> stop_{false};
  std::mutex channelLock_;
  // Channels are never removed before the gateway ends, so their addresses stay valid
  // for the workers while the list grows.
  std::vector<std::unique_ptr<CGatewayChannel>> channels_;

 private:
  static void* WorkerThread(void* record);
  void WorkerEnded(uint32_t id);
  void NoteChannelOpened();
  uint32_t nextWorkerId_ = 1;
  int channelsOpened_ = -1;  // an eventfd
};
