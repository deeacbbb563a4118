#pragma once
// Common state of the auth protocols: the header-sent flag and the receive
// buffer. Reset, and the destructor, also redraw the process-wide client identity.

#include <vector>

#include "plugins/obfs.h"
#include "plugins/plugin_buffer.h"

class CProtocolAuth : public CObfsBase {
 public:
  CProtocolAuth(const std::string& name, const std::string& parameter);
  ~CProtocolAuth() override;
  bool IsProtocol() const override { return true; }
  bool IsAuthProtocol() const override { return true; }
  void Reset(const uint8_t* iv, int ivLength, const uint8_t* key, int keyLength) override;

  // Reads every complete packet out of the decrypted server bytes (behind those held back
  // from the call before) in the caller's buffer, and holds back an incomplete last one.
  // A packet that fails its checks rejects the stream: what was held is dropped and
  // nothing of this call is passed on.
  Received ClientPostDecrypt(uint8_t** buffer, int length, int* outLength) override;

 protected:
  // What ReadPacket made of the bytes at the front of the receive buffer.
  struct PacketRead {
    Received outcome = Received::kNeedMore;  // kData: a whole packet, checked (its payload may be empty)
    size_t consumed = 0;                     // packet bytes to drop from the receive buffer
    size_t produced = 0;                     // payload bytes written to `out`
  };
  // Reads the packet at `packet` (`available` > 4 bytes, the rest of the receive buffer)
  // and writes its payload to `out`, which lies at or before `packet` in the same buffer:
  // the packet is checked before its payload moves (with memmove).
  virtual PacketRead ReadPacket(const uint8_t* packet, size_t available, uint8_t* out) = 0;

  // The shared identity this connection uses (the one handed over in the server
  // information, else the process-wide one).
  CAuthData* AuthData();
  void ClearReceiveBuffer();

  bool headerSent_ = false;
  // An incomplete packet held back until the rest of it arrives.
  std::vector<uint8_t> receiveBuffer_;
  // The packets a send builds go here (protocols that write every byte of them).
  PluginSpareBuffer sendOutput_;

 private:
  void ResetAuthState();
};
