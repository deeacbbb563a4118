/*
 * Supplies the pass-through behaviour that plug-ins inherit, and one client identity shared by the
 * whole process. The default Client* steps leave the bytes in place and only report a length and
 * an outcome. CObfsBase creates the identity when its first instance is constructed and redraws it
 * on Reset, both under one process-wide lock, while connection ids advance atomically without that
 * lock.
 */
#include "plugins/obfs.h"

#include <atomic>
#include <cstring>

#include "plugins/plugin_shared.h"

namespace {
std::atomic<uint32_t> instanceCounter{0};
// Created by the first CObfsBase-derived plug-in; lives until the library is unloaded.
CAuthData* sharedAuthData = nullptr;
}  // namespace

std::mutex& PluginSharedDataLock() {
  static std::mutex lock;
  return lock;
}

// ---- CAuthData ----

CAuthData::CAuthData() = default;

// The id is stored atomically because NextConnectionId may run without the lock. Keeping 24 bits
// starts it at 0xFFFFFF or lower, so over four billion increments fit before the 0xFF000000 limit.
void CAuthData::Regenerate() {
  RandomBytes(sizeof clientId, clientId);
  uint8_t raw[4];
  RandomBytes(sizeof raw, raw);
  uint32_t id = raw[0] | (raw[1] << 8) | (raw[2] << 16) | (static_cast<uint32_t>(raw[3]) << 24);
  std::atomic_ref<uint32_t>(connectionId).store(id & 0xFFFFFF);
}

void CAuthData::RegenerateIfExhausted() {
  if (std::atomic_ref<uint32_t>(connectionId).load() <= 0xFF000000u) return;
  std::lock_guard<std::mutex> hold(PluginSharedDataLock());
  // Checked again under the lock: when several connections see a high id together, the first one
  // regenerates and the others find a low id and leave it alone.
  if (std::atomic_ref<uint32_t>(connectionId).load() > 0xFF000000u) Regenerate();
}

// fetch_add returns the old value, hence the + 1: with 41 stored, the caller gets 42.
uint32_t CAuthData::NextConnectionId() { return std::atomic_ref<uint32_t>(connectionId).fetch_add(1) + 1; }

void CAuthData::CopyClientId(uint8_t out[4]) {
  std::lock_guard<std::mutex> hold(PluginSharedDataLock());
  std::memcpy(out, clientId, 4);
}

// ---- CObfs ----

CObfs::CObfs(const std::string& name, const std::string& parameter)
    : instanceNumber_(instanceCounter.fetch_add(1) + 1), name_(name), parameter_(parameter) {}

// A null or empty iv or key leaves the stored one as it was, so a call with no data only clears
// overhead_. Longer input is cut to the 32-byte arrays.
void CObfs::Reset(const uint8_t* iv, int ivLength, const uint8_t* key, int keyLength) {
  overhead_ = 0;
  if (iv && ivLength > 0) {
    int n = ivLength > 32 ? 32 : ivLength;
    std::memcpy(serverInfo_.iv, iv, n);
    serverInfo_.ivLength = n;
  }
  if (key && keyLength > 0) {
    int n = keyLength > 32 ? 32 : keyLength;
    std::memcpy(serverInfo_.key, key, n);
    serverInfo_.keyLength = n;
  }
}

bool CObfs::ClientPreEncrypt(uint8_t** buffer, int length, int* outLength) {
  *outLength = length;
  return true;
}

bool CObfs::ClientEncode(uint8_t** buffer, int length, int capacity, int* outLength) {
  *outLength = length;
  return true;
}

Received CObfs::ClientDecode(uint8_t** buffer, int length, int capacity, int* outLength, int* sendBack) {
  *outLength = length > 0 ? length : 0;
  if (sendBack) *sendBack = 0;
  return ReceivedOutcome(true, *outLength);
}

Received CObfs::ClientPostDecrypt(uint8_t** buffer, int length, int* outLength) {
  *outLength = length > 0 ? length : 0;
  return ReceivedOutcome(true, *outLength);
}

bool CObfs::ClientUdpPreEncrypt(uint8_t** buffer, int length, int* outLength) {
  *outLength = length;
  return true;
}

Received CObfs::ClientUdpPostDecrypt(uint8_t** buffer, int length, int* outLength) {
  // A datagram is whole: an empty one carries no address header and is malformed.
  *outLength = length > 0 ? length : 0;
  return ReceivedOutcome(length > 0, *outLength);
}

void CObfs::SetServerInfo(const PluginServerInfo& info) {
  serverInfo_.host = info.host;
  serverInfo_.port = info.port;
  serverInfo_.parameter = info.parameter;
  serverInfo_.sharedData = info.sharedData;
  int ivLength = info.ivLength < 0 ? 0 : (info.ivLength > 32 ? 32 : info.ivLength);
  std::memcpy(serverInfo_.iv, info.iv, ivLength);
  serverInfo_.ivLength = ivLength;
  if (info.receiveIVLength > 0) {
    int n = info.receiveIVLength > 32 ? 32 : info.receiveIVLength;
    std::memcpy(serverInfo_.receiveIV, info.receiveIV, n);
    serverInfo_.receiveIVLength = n;
  } else {
    // Only the length is cleared; the old bytes stay in the array, so readers must go by
    // receiveIVLength.
    serverInfo_.receiveIVLength = 0;
  }
  int keyLength = info.keyLength < 0 ? 0 : (info.keyLength > 32 ? 32 : info.keyLength);
  std::memcpy(serverInfo_.key, info.key, keyLength);
  serverInfo_.keyLength = keyLength;
  serverInfo_.tcpMss = info.tcpMss;
  serverInfo_.headLength = info.headLength;
  serverInfo_.overhead = info.overhead;
  serverInfo_.bufferSize = info.bufferSize;
}

// ---- CObfsBase ----

CObfsBase::CObfsBase(const std::string& name, const std::string& parameter) : CObfs(name, parameter) {
  // During construction this virtual call runs CObfsBase's own version, even when a derived class
  // overrides it.
  InitSharedData();
}

CAuthData* CObfsBase::InitSharedData() {
  std::lock_guard<std::mutex> hold(PluginSharedDataLock());
  if (!sharedAuthData) {
    sharedAuthData = new CAuthData();
    sharedAuthData->Regenerate();
  }
  return sharedAuthData;
}

CAuthData* CObfsBase::GetSharedData() {
  std::lock_guard<std::mutex> hold(PluginSharedDataLock());
  return sharedAuthData;
}

// The identity is shared, so resetting one plug-in changes the client id for all of them.
// Regenerate does not lock, which lets it run under the non-recursive mutex held here.
void CObfsBase::Reset(const uint8_t* iv, int ivLength, const uint8_t* key, int keyLength) {
  CObfs::Reset(iv, ivLength, key, keyLength);
  std::lock_guard<std::mutex> hold(PluginSharedDataLock());
  if (sharedAuthData) sharedAuthData->Regenerate();
}
