#include "plugins/protocol_auth.h"

#include "plugins/plugin_buffer.h"

namespace {
constexpr int kAuthOverhead = 9;
}

CProtocolAuth::CProtocolAuth(const std::string& name, const std::string& parameter) : CObfsBase(name, parameter) {
  overhead_ = kAuthOverhead;
}

CProtocolAuth::~CProtocolAuth() {
  // Destroying an auth protocol runs its Reset steps, which draws a new client id and
  // connection id for the whole process, as the client's earlier versions do: the
  // servers' replay check sees a fresh identity after every connection.
  CObfsBase::Reset(nullptr, 0, nullptr, 0);
  ResetAuthState();
}

void CProtocolAuth::Reset(const uint8_t* iv, int ivLength, const uint8_t* key, int keyLength) {
  CObfsBase::Reset(iv, ivLength, key, keyLength);
  ResetAuthState();
}

void CProtocolAuth::ResetAuthState() {
  headerSent_ = false;
  ClearReceiveBuffer();
}

void CProtocolAuth::ClearReceiveBuffer() {
  receiveBuffer_.clear();
  receiveBuffer_.shrink_to_fit();
}

CAuthData* CProtocolAuth::AuthData() { return serverInfo_.sharedData ? serverInfo_.sharedData : GetSharedData(); }

Received CProtocolAuth::ClientPostDecrypt(uint8_t** buffer, int length, int* outLength) {
  *outLength = 0;
  if (length > 0) receiveBuffer_.insert(receiveBuffer_.end(), *buffer, *buffer + length);
  uint8_t* out = NewPluginBuffer(receiveBuffer_.size());
  bool ok = out != nullptr;
  size_t produced = 0;
  size_t consumed = 0;
  // Every packet is longer than its 4-byte head, so 4 bytes or fewer are never a packet.
  while (ok && receiveBuffer_.size() - consumed > 4) {
    PacketRead read = ReadPacket(receiveBuffer_.data() + consumed, receiveBuffer_.size() - consumed, out + produced);
    if (read.outcome == Received::kNeedMore) break;
    ok = read.outcome == Received::kData;
    produced += read.produced;
    consumed += read.consumed;
  }
  if (!ok) {
    ClearReceiveBuffer();
    EngineFree(out);
    return Received::kFail;
  }
  receiveBuffer_.erase(receiveBuffer_.begin(), receiveBuffer_.begin() + static_cast<std::ptrdiff_t>(consumed));
  if (produced > 0) {
    ReplacePluginBuffer(buffer, out);
  } else {
    EngineFree(out);
  }
  *outLength = static_cast<int>(produced);
  return ReceivedOutcome(true, *outLength);
}
