// The IV framing shared by the cipher classes.
#include "crypto/stream_cryptors.h"

#include <cstring>

bool CStreamCryptor::Encrypt(const uint8_t* in, int inLen, uint8_t* out, int* outLen) {
  int prefix = 0;
  if (!IVSent()) {
    prefix = WriteIVPrefix(out);
    StartEncryption();
  }
  if (inLen > 0) EncryptBytes(in, static_cast<size_t>(inLen), out + prefix);
  *outLen = prefix + (inLen > 0 ? inLen : 0);
  return true;
}

bool CStreamCryptor::Decrypt(const uint8_t* in, int inLen, uint8_t* out, int* outLen) {
  int taken = 0;
  if (!IVReceived()) {
    taken = TakeIV(in, inLen);
    if (!IVReceived()) {  // the IV is still incomplete: keep it and wait for more input
      *outLen = 0;
      return true;
    }
    StartDecryption();
  }
  int payload = inLen - taken;
  if (payload > 0) DecryptBytes(in + taken, static_cast<size_t>(payload), out);
  *outLen = payload > 0 ? payload : 0;
  return true;
}

CNoneCryptor::CNoneCryptor(const std::string& method, const std::string& password)
    : CStreamCryptor(method, password, 16, 0) {}

void CNoneCryptor::EncryptBytes(const uint8_t* in, size_t length, uint8_t* out) { std::memcpy(out, in, length); }

void CNoneCryptor::DecryptBytes(const uint8_t* in, size_t length, uint8_t* out) { std::memcpy(out, in, length); }
