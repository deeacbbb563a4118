// The IV framing shared by the cipher classes.
#include "crypto/stream_cryptors.h"

#include <cstring>

bool CStreamCryptor::Encrypt(const uint8_t* in, int inLen, uint8_t* out, int* outLen) {
  int prefix = 0;
  if (!IVSent()) {
    // In place, the plain bytes first move behind the room of the IV.
    if (in == out && inLen > 0 && IVLength() > 0) {
      std::memmove(out + IVLength(), in, static_cast<size_t>(inLen));
      in = out + IVLength();
    }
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
  // In place, the bytes behind the IV first move to the front: the engines transform a
  // buffer onto itself, not onto an overlapping neighbour.
  if (in == out && taken > 0 && payload > 0) {
    std::memmove(out, in + taken, static_cast<size_t>(payload));
    taken = 0;
  }
  if (payload > 0) DecryptBytes(in + taken, static_cast<size_t>(payload), out);
  *outLen = payload > 0 ? payload : 0;
  return true;
}

CNoneCryptor::CNoneCryptor(const std::string& method, const std::string& password)
    : CStreamCryptor(method, password, 16, 0) {}

void CNoneCryptor::EncryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  if (in != out) std::memcpy(out, in, length);
}

void CNoneCryptor::DecryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  if (in != out) std::memcpy(out, in, length);
}
