#include "net/gateway_main_loop.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/engine_alloc.h"
#include "core/engine_state.h"
#include "net/gateway_clock.h"
#include "platform/platform_socket.h"

namespace {
constexpr int kReaderPollMs = 200;
constexpr int kWriterPollMs = 1000;
constexpr int kReplySendTimeoutSeconds = 5;
// Any frame the 16-bit length field can announce fits, length field included, beside the
// part of the next one that came with it.
constexpr int kReadBufferSize = 2 * (kGatewayLengthField + kGatewayMaxBody);
constexpr int kReplyBufferSize = 2 * kGatewayDatagramCapacity;
static_assert(kReplyBufferSize >= kGatewayReplyFrameCapacity);
}  // namespace

int CSSRTCPUDPMainLoop::MainLoop() {
  if (StartWorker(kFrameReader) && StartWorker(kReplyWriter)) WaitForStop();
  StopWorkers();
  return 1;
}

void CSSRTCPUDPMainLoop::Worker(int type) {
  if (type == kFrameReader)
    ReadFrames();
  else if (type == kReplyWriter)
    WriteReplies();
}

void CSSRTCPUDPMainLoop::ReadFrames() {
  // Frames are read as they come, several with one receive when several have queued, and
  // a frame cut between receives waits in the buffer for its rest.
  EngineBuffer buffer(kReadBufferSize);
  GatewayScratch scratch;
  if (!buffer.data || !scratch.Valid()) return;
  const sockaddr_in server = connection_.serverAddress;
  CNodeInfo& node = Engine().node;
  int buffered = 0;
  while (!Stopping()) {
    pollfd p{connection_.clientSocket, POLLIN, 0};
    int ready = poll(&p, 1, kReaderPollMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (p.revents & (POLLERR | POLLNVAL))) return;
    if (ready == 0) continue;

    ssize_t received = recv(connection_.clientSocket, buffer.data + buffered, kReadBufferSize - buffered, MSG_DONTWAIT);
    if (received == 0) return;
    if (received < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return;
    }
    buffered += static_cast<int>(received);
    int at = 0;
    while (buffered - at >= kGatewayLengthField && !Stopping()) {
      uint8_t* const lengthField = buffer.data + at;
      const int length = lengthField[0] | (lengthField[1] << 8);
      if (buffered - at < kGatewayLengthField + length) break;
      at += kGatewayLengthField + length;
      uint8_t* const body = lengthField + kGatewayLengthField;

      GatewayFrame frame;
      if (!ParseGatewayFrame(body, length, &frame) || (frame.flags & kGatewayFlagKeepAlive)) continue;
      const int64_t now = GatewayNow();
      CGatewayChannel* channel = GetChannel(frame, now);
      CheckSuspiciousDestination(frame.destination);
      if (!channel) continue;
      int sent = 0;
      {
        std::lock_guard<std::mutex> lock(channel->Lock());
        sent = channel->SendDatagram(body, length, frame, server, scratch);
        if (sent < 0) channel->MarkClosed();
        if (channel->IsOpen()) channel->SetLastSend(now);
      }
      if (sent > 0) node.AddUpload(sent);
    }
    buffered -= at;
    if (buffered > 0 && at > 0) std::memmove(buffer.data, buffer.data + at, static_cast<size_t>(buffered));
  }
}

void CSSRTCPUDPMainLoop::WriteReplies() {
  EngineBuffer frame(kReplyBufferSize);
  GatewayScratch scratch;
  if (!frame.data || !scratch.Valid()) return;
  const sockaddr_in server = connection_.serverAddress;
  CNodeInfo& node = Engine().node;
  // sockets[0] is the signal of channels opened since the last wait; the channels follow,
  // each with its owner at the same index.
  std::vector<pollfd> sockets;
  std::vector<CGatewayChannel*> owners;
  std::vector<uint64_t> openings;
  while (!Stopping()) {
    const int64_t now = GatewayNow();
    sockets.assign(1, {ChannelsOpenedSignal(), POLLIN, 0});
    owners.assign(1, nullptr);
    openings.assign(1, 0);
    {
      std::lock_guard<std::mutex> listLock(channelLock_);
      for (const auto& channel : channels_) {
        std::lock_guard<std::mutex> lock(channel->Lock());
        if (!channel->IsOpen()) continue;
        if (channel->IdleSince(now, kGatewayIdleSeconds)) {
          channel->Close();
        } else if (static_cast<int>(owners.size()) <= kGatewayChannelLimit) {
          sockets.push_back({channel->Socket(), POLLIN, 0});
          owners.push_back(channel.get());
          openings.push_back(channel->Opening());
        }
      }
    }
    // Without channels the wait is on the signal alone, until the reader opens one.
    int ready = poll(sockets.data(), sockets.size(), kWriterPollMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return;
    if (sockets[0].revents) ReadChannelsOpened();
    for (size_t i = 1; i < sockets.size() && !Stopping(); ++i) {
      const short events = sockets[i].revents;
      if (!events) continue;
      CGatewayChannel* channel = owners[i];
      int frameLength = 0;
      {
        std::lock_guard<std::mutex> lock(channel->Lock());
        // The reader may have reopened the channel since the sockets were gathered: the
        // events then belong to the closed socket (an error for a number that was free for
        // a moment among them) and the next round polls the new one.
        if (!channel->IsOpen() || channel->Opening() != openings[i]) continue;
        if (events & (POLLERR | POLLNVAL)) {
          channel->MarkClosed();
          continue;
        }
        frameLength = channel->ReceiveReply(server, now, frame.data, scratch);
      }
      if (frameLength <= 0) continue;
      node.AddDownload(frameLength);
      // A frame sent in part leaves the stream out of step: the gateway ends.
      if (connection_.sendToClient(frame.data, frameLength, kReplySendTimeoutSeconds) != frameLength) return;
    }
  }
}
