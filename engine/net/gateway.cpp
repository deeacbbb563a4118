#include "net/gateway.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "core/engine_state.h"
#include "core/suspicious_registry.h"
#include "platform/platform_socket.h"
#include "platform/platform_thread.h"

namespace {
constexpr auto kStopPollStep = std::chrono::milliseconds(500);

struct WorkerStart {
  CTUNTAPProtoBase* gateway;
  int type;
  uint32_t id;
};
}  // namespace

CTUNTAPProtoBase::CTUNTAPProtoBase(GatewayConnection connection, const NodeSettings& node)
    : connection_(std::move(connection)), node_(node), channelsOpened_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CTUNTAPProtoBase::~CTUNTAPProtoBase() {
  {
    std::lock_guard<std::mutex> lock(channelLock_);
    channels_.clear();
  }
  CloseSocket(channelsOpened_);
}

void CTUNTAPProtoBase::NoteChannelOpened() {
  const uint64_t one = 1;
  if (channelsOpened_ >= 0) (void)!write(channelsOpened_, &one, sizeof(one));
}

void CTUNTAPProtoBase::ReadChannelsOpened() {
  uint64_t count = 0;
  if (channelsOpened_ >= 0) (void)!read(channelsOpened_, &count, sizeof(count));
}

bool CTUNTAPProtoBase::Stopping() const { return stop_.load() || !EngineRunning(); }

bool CTUNTAPProtoBase::StartWorker(int type) {
  auto start = std::make_unique<WorkerStart>(WorkerStart{this, type, 0});
  std::lock_guard<std::mutex> lock(workerLock_);
  start->id = nextWorkerId_++;
  const uint32_t id = start->id;
  // Entered before it can run to its end, which removes the entry under this lock.
  workers_.insert(id);
  // The workers run at the default priority: an unprivileged Linux process cannot raise a
  // thread above it.
  if (StartDetachedThread(&CTUNTAPProtoBase::WorkerThread, start.get(), kGatewayThreadStack)) {
    start.release();  // the thread owns it now
    return true;
  }
  workers_.erase(id);
  return false;
}

void* CTUNTAPProtoBase::WorkerThread(void* record) {
  std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(record));
  CTUNTAPProtoBase* gateway = start->gateway;
  const uint32_t id = start->id;
  gateway->Worker(start->type);
  start.reset();
  gateway->WorkerEnded(id);  // the gateway may be gone after this
  return nullptr;
}

void CTUNTAPProtoBase::WorkerEnded(uint32_t id) {
  std::lock_guard<std::mutex> lock(workerLock_);
  stop_.store(true);
  workers_.erase(id);
  workerChanged_.notify_all();
}

void CTUNTAPProtoBase::WaitForStop() {
  std::unique_lock<std::mutex> lock(workerLock_);
  while (!Stopping()) workerChanged_.wait_for(lock, kStopPollStep);
}

void CTUNTAPProtoBase::StopWorkers() {
  std::unique_lock<std::mutex> lock(workerLock_);
  stop_.store(true);
  while (!workers_.empty()) workerChanged_.wait_for(lock, kStopPollStep);
}

CGatewayChannel* CTUNTAPProtoBase::GetChannel(const GatewayFrame& frame, int64_t now) {
  std::lock_guard<std::mutex> listLock(channelLock_);
  CGatewayChannel* current = nullptr;
  CGatewayChannel* spare = nullptr;
  int open = 0;
  for (const auto& channel : channels_) {
    std::lock_guard<std::mutex> lock(channel->Lock());
    if (channel->IsOpen()) {
      ++open;
      if (!current && channel->ConnectionId() == frame.connectionId) current = channel.get();
    } else if (!spare) {
      spare = channel.get();
    }
  }

  auto reopen = [&](CGatewayChannel* channel) -> CGatewayChannel* {
    std::lock_guard<std::mutex> lock(channel->Lock());
    channel->Close();
    channel->Assign(frame.flags, frame.connectionId, frame.destination);
    if (!channel->Open(now)) return nullptr;
    NoteChannelOpened();
    return channel;
  };

  if (current) {
    {
      std::lock_guard<std::mutex> lock(current->Lock());
      if (!(frame.flags & kGatewayFlagRebind) && current->IsOpen() && current->Destination() == frame.destination)
        return current;
    }
    return reopen(current);
  }
  if (open >= kGatewayChannelLimit) return nullptr;
  if (spare) return reopen(spare);

  auto created = std::make_unique<CGatewayChannel>(node_);
  if (!created->HasCipher()) return nullptr;
  {
    std::lock_guard<std::mutex> lock(created->Lock());
    created->Assign(frame.flags, frame.connectionId, frame.destination);
    if (!created->Open(now)) return nullptr;
  }
  channels_.push_back(std::move(created));
  NoteChannelOpened();
  return channels_.back().get();
}

void CTUNTAPProtoBase::CheckSuspiciousDestination(const GatewayDestination& destination) {
  // The registry keeps IPv4 host routes; the first bytes of an IPv6 address would name an
  // unrelated IPv4 host, so IPv6 destinations are not reported.
  if (destination.addressType != 1) return;
  auto countOpen = [&](const GatewayDestination* only) {
    std::lock_guard<std::mutex> listLock(channelLock_);
    size_t count = 0;
    for (const auto& channel : channels_) {
      std::lock_guard<std::mutex> lock(channel->Lock());
      if (channel->IsOpen() && (!only || channel->Destination() == *only)) ++count;
    }
    return count;
  };
  // Every frame comes here: below the threshold the address is not even written out as
  // text, so a datagram costs no allocation.
  const size_t open = countOpen(nullptr);
  if (open < kSuspiciousOpenChannels) return;
  uint32_t address = 0;
  std::memcpy(&address, destination.address, 4);
  // No gateway lock is held here: the registry takes its own.
  ::CheckSuspiciousDestination(open, Ipv4ToText(address), [&] { return countOpen(&destination); });
}
