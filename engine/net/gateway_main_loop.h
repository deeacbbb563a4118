#pragma once
// CSSRTCPUDPMainLoop: the gateway of one ShadowsocksR connection. Worker 0 reads frames
// from the local program and sends their datagrams through the channels; worker 1 waits
// on the channels' sockets, closes idle channels and writes reply frames back. The
// connection thread waits in MainLoop until either worker ends or the engine stops.

#include "net/gateway.h"

class CSSRTCPUDPMainLoop : public CTUNTAPProtoBase {
 public:
  using CTUNTAPProtoBase::CTUNTAPProtoBase;
  ~CSSRTCPUDPMainLoop() override = default;

  int MainLoop() override;

 protected:
  static constexpr int kFrameReader = 0;
  static constexpr int kReplyWriter = 1;

  void Worker(int type) override;
  void ReadFrames();
  void WriteReplies();
};
