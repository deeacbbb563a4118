#include "plugins/protocol_auth.h"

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
