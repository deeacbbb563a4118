#include "plugins/protocol_auth.h"

#include "plugins/plugin_buffer.h"

namespace {
constexpr int kAuthOverhead = 9;
}

CProtocolAuth::CProtocolAuth(const std::string& name, const std::string& parameter) : CObfsBase(name, parameter) {
  overhead_ = kAuthOverhead;
}

CProtocolAuth::~CProtocolAuth() {
  // As the design says: destroying an auth protocol runs its Reset steps, which draws a
  // new client id and connection id for the whole process.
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

bool CProtocolAuth::FinishPostDecrypt(bool ok, size_t consumed, uint8_t* out, size_t produced, uint8_t** buffer,
                                      int* outLength) {
  if (!ok) {
    ClearReceiveBuffer();
    EngineFree(out);
    return false;
  }
  receiveBuffer_.erase(receiveBuffer_.begin(), receiveBuffer_.begin() + static_cast<std::ptrdiff_t>(consumed));
  if (produced > 0) {
    ReplacePluginBuffer(buffer, out);
  } else {
    EngineFree(out);
  }
  *outLength = static_cast<int>(produced);
  return true;
}
