#pragma once
// Stream ciphers of the Shadowsocks family. A CCryptor is built by CreateCryptor from a
// method name ("aes-256-cfb", "chacha20-ietf", ...) and a password. The first Encrypt
// writes this side's IV in front of its output; the first Decrypt takes the peer's IV from
// the front of its input. Each direction is an independent stream, so any split of a
// stream into calls gives the same bytes. No Crypto++ or libsodium type appears here.

#include <cstdint>
#include <memory>
#include <string>

constexpr int kMaxKeyLength = 32;
constexpr int kMaxIVLength = 32;

class CCryptor {
 public:
  virtual ~CCryptor();

  // Output needs room for inLen + IVLength() bytes (Encrypt) or inLen bytes (Decrypt).
  // Input and output are distinct buffers or the very same one (in place: the relay
  // transforms its buffers without a copy); never partly overlapping. Both always
  // return true.
  virtual bool Encrypt(const uint8_t* in, int inLen, uint8_t* out, int* outLen) = 0;
  // A first input shorter than the IV is kept until the IV is complete; the out length
  // counts only decrypted payload bytes.
  virtual bool Decrypt(const uint8_t* in, int inLen, uint8_t* out, int* outLen) = 0;
  // Back to the unkeyed state in both directions with a fresh encryption IV.
  virtual void ResetIV();
  virtual void FillRandom(uint8_t* buffer, int length);
  void PasswordDigest(uint8_t out[16]) const;

  const std::string& Method() const { return method_; }
  const uint8_t* Key() const { return key_; }
  int KeyLength() const { return keyLength_; }
  const uint8_t* EncryptionIV() const { return encryptionIV_; }
  const uint8_t* DecryptionIV() const { return decryptionIV_; }
  int IVLength() const { return ivLength_; }
  uint32_t InstanceNumber() const { return instanceNumber_; }

 protected:
  CCryptor(const std::string& method, const std::string& password, int keyLength, int ivLength);

  // Framing helpers shared by every class. WriteIVPrefix copies the encryption IV to out
  // and sets the IV-sent flag on the first call; it returns the number of bytes written.
  // TakeIV consumes IV bytes from the front of the input (possibly over several calls)
  // and returns how many it took; IVReceived() tells when the IV is complete.
  int WriteIVPrefix(uint8_t* out);
  int TakeIV(const uint8_t* in, int inLen);
  bool IVSent() const { return ivSent_; }
  bool IVReceived() const { return ivReceived_; }

  std::string method_;
  std::string password_;
  uint8_t key_[kMaxKeyLength] = {};
  bool ivSent_ = false;
  uint8_t encryptionIV_[kMaxIVLength] = {};
  bool ivReceived_ = false;
  uint8_t decryptionIV_[16] = {};
  int keyLength_;
  int ivLength_;
  uint32_t instanceNumber_;

 private:
  int ivBytesReceived_ = 0;
};

// nullptr for an unknown method, or for "chacha20"/"chacha20-ietf" while ChaCha20 is
// unavailable. The name is compared case-insensitively.
std::unique_ptr<CCryptor> CreateCryptor(const std::string& method, const std::string& password);

// 32 key bytes: MD5(password) then MD5(that || password), cached per "method:password".
void DeriveKey(const std::string& method, const std::string& password, uint8_t key[kMaxKeyLength]);

// Marks ChaCha20 unavailable (libsodium failed to initialise) or available again.
void SetChaCha20Available(bool available);
bool IsChaCha20Available();
