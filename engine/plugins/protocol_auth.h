#pragma once
// Common state of the auth protocols: the header-sent flag and the receive
// buffer. Reset, and the destructor, also redraw the process-wide client identity.

#include <vector>

#include "plugins/obfs.h"

class CProtocolAuth : public CObfsBase {
 public:
  CProtocolAuth(const std::string& name, const std::string& parameter);
  ~CProtocolAuth() override;
  bool IsProtocol() const override { return true; }
  bool IsAuthProtocol() const override { return true; }
  void Reset(const uint8_t* iv, int ivLength, const uint8_t* key, int keyLength) override;

 protected:
  // The shared identity this connection uses (the one handed over in the server
  // information, else the process-wide one).
  CAuthData* AuthData();
  void ClearReceiveBuffer();
  // The end of every ClientPostDecrypt: on success drops the `consumed` bytes from the
  // receive buffer and hands `out` (its `produced` bytes) to the caller; on failure drops
  // the whole receive buffer. `out` is released whenever it is not handed over.
  bool FinishPostDecrypt(bool ok, size_t consumed, uint8_t* out, size_t produced, uint8_t** buffer, int* outLength);

  bool headerSent_ = false;
  std::vector<uint8_t> receiveBuffer_;

 private:
  void ResetAuthState();
};
