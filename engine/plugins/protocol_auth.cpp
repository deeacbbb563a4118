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
  if (length < 0) length = 0;
  // The packets are read where they lie, in the caller's buffer, each payload moved to the
  // front: a packet is always longer than its payload, so the output never overtakes the
  // input. Bytes of an incomplete packet held back from the call before go in front.
  const size_t available = receiveBuffer_.size() + static_cast<size_t>(length);
  if (!PrependHeldBytes(buffer, static_cast<size_t>(length), receiveBuffer_)) {
    ClearReceiveBuffer();
    return Received::kFail;
  }
  uint8_t* data = *buffer;
  size_t produced = 0;
  size_t consumed = 0;
  // Every packet is longer than its 4-byte head, so 4 bytes or fewer are never a packet.
  while (available - consumed > 4) {
    PacketRead read = ReadPacket(data + consumed, available - consumed, data + produced);
    if (read.outcome == Received::kNeedMore) break;
    if (read.outcome == Received::kFail) {
      ClearReceiveBuffer();
      return Received::kFail;
    }
    produced += read.produced;
    consumed += read.consumed;
  }
  receiveBuffer_.assign(data + consumed, data + available);
  *outLength = static_cast<int>(produced);
  return ReceivedOutcome(true, *outLength);
}
