#pragma once
// The eight cipher classes of the method table, for CreateCryptor and for tests that key an
// object by hand (the engines are keyed lazily, so a subclass may set key_ and
// encryptionIV_ before the first packet). Library types stay behind each class's Engines.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "crypto/cryptor.h"

// The IV framing of every class: the first Encrypt writes the IV prefix and keys the
// encryption side, the first Decrypt gathers the IV (possibly over several calls) and keys
// the decryption side. The classes supply only the keying and the transformation.
class CStreamCryptor : public CCryptor {
 public:
  bool Encrypt(const uint8_t* in, int inLen, uint8_t* out, int* outLen) final;
  bool Decrypt(const uint8_t* in, int inLen, uint8_t* out, int* outLen) final;

 protected:
  using CCryptor::CCryptor;
  virtual void StartEncryption() = 0;  // encryption IV is final: key the encryption side
  virtual void StartDecryption() = 0;  // decryption IV is complete: key the decryption side
  virtual void EncryptBytes(const uint8_t* in, size_t length, uint8_t* out) = 0;
  virtual void DecryptBytes(const uint8_t* in, size_t length, uint8_t* out) = 0;
};

class CNoneCryptor : public CStreamCryptor {
 public:
  CNoneCryptor(const std::string& method, const std::string& password);

 protected:
  void StartEncryption() override {}
  void StartDecryption() override {}
  void EncryptBytes(const uint8_t* in, size_t length, uint8_t* out) override;
  void DecryptBytes(const uint8_t* in, size_t length, uint8_t* out) override;
};

// AES, CFB mode with 128-bit feedback.
class CAESCfbCryptor : public CStreamCryptor {
 public:
  CAESCfbCryptor(const std::string& method, const std::string& password, int keyLength);
  ~CAESCfbCryptor() override;

 protected:
  void StartEncryption() override;
  void StartDecryption() override;
  void EncryptBytes(const uint8_t* in, size_t length, uint8_t* out) override;
  void DecryptBytes(const uint8_t* in, size_t length, uint8_t* out) override;

 private:
  struct Engines;
  std::unique_ptr<Engines> engines_;
};

// AES, CTR mode: the IV is the initial counter block, incremented as one 128-bit
// big-endian number.
class CAESCtrCryptor : public CStreamCryptor {
 public:
  CAESCtrCryptor(const std::string& method, const std::string& password, int keyLength);
  ~CAESCtrCryptor() override;

 protected:
  void StartEncryption() override;
  void StartDecryption() override;
  void EncryptBytes(const uint8_t* in, size_t length, uint8_t* out) override;
  void DecryptBytes(const uint8_t* in, size_t length, uint8_t* out) override;

 private:
  struct Engines;
  std::unique_ptr<Engines> engines_;
};

// Camellia, CFB mode with 128-bit feedback.
class CCamelliaCfbCryptor : public CStreamCryptor {
 public:
  CCamelliaCfbCryptor(const std::string& method, const std::string& password, int keyLength);
  ~CCamelliaCfbCryptor() override;

 protected:
  void StartEncryption() override;
  void StartDecryption() override;
  void EncryptBytes(const uint8_t* in, size_t length, uint8_t* out) override;
  void DecryptBytes(const uint8_t* in, size_t length, uint8_t* out) override;

 private:
  struct Engines;
  std::unique_ptr<Engines> engines_;
};

// "rc4" keys both directions with the derived key; "rc4-md5" and "rc4-md5-6" key each
// direction with MD5(base key || that direction's IV).
class CRC4Cryptor : public CStreamCryptor {
 public:
  CRC4Cryptor(const std::string& method, const std::string& password, int ivLength);
  ~CRC4Cryptor() override;

  // Encryption side: MD5(base key || encryption IV) over the object's key bytes 0-15.
  // Decryption side: MD5(base key || decryption IV) into the decryption key.
  // Does nothing for plain "rc4".
  virtual void DeriveSessionKey(bool isEncryption);

  const uint8_t* BaseKey() const { return baseKey_; }
  const uint8_t* DecryptionKey() const { return decryptionKey_; }

 protected:
  void StartEncryption() override;
  void StartDecryption() override;
  void EncryptBytes(const uint8_t* in, size_t length, uint8_t* out) override;
  void DecryptBytes(const uint8_t* in, size_t length, uint8_t* out) override;

  bool md5_;
  uint8_t decryptionKey_[kMaxKeyLength] = {};
  uint8_t baseKey_[kMaxKeyLength] = {};

 private:
  struct Engines;
  std::unique_ptr<Engines> engines_;
};

// Salsa20/20, 8-byte nonce, 64-bit block counter from 0.
class CSalsa20Criptor : public CStreamCryptor {
 public:
  CSalsa20Criptor(const std::string& method, const std::string& password);
  ~CSalsa20Criptor() override;

 protected:
  void StartEncryption() override;
  void StartDecryption() override;
  void EncryptBytes(const uint8_t* in, size_t length, uint8_t* out) override;
  void DecryptBytes(const uint8_t* in, size_t length, uint8_t* out) override;

 private:
  struct Engines;
  std::unique_ptr<Engines> engines_;
};

// The ChaCha20 classes: each direction is its IV and a byte count N, and a call XORs the
// input with the keystream from byte N on. The counts are 64-bit, so a stream longer than
// 4 GiB never wraps back onto used keystream. Both variants put a 64-bit block number into
// state words 12-13 and the last 8 nonce bytes into words 14-15: the 8-byte-nonce variant
// counts from 0, the 12-byte one (RFC 8439) from its first nonce word shifted up by 32
// bits, which is its 32-bit counter while that lasts.
class CChaCha20CryptorBase : public CStreamCryptor {
 public:
  ~CChaCha20CryptorBase() override;
  void ResetIV() override;

  uint64_t EncryptionByteCount() const { return encryptionCount_; }
  uint64_t DecryptionByteCount() const { return decryptionCount_; }

 protected:
  CChaCha20CryptorBase(const std::string& method, const std::string& password, int keyLength, int ivLength);
  void StartEncryption() override {}
  void StartDecryption() override {}
  void EncryptBytes(const uint8_t* in, size_t length, uint8_t* out) override;
  void DecryptBytes(const uint8_t* in, size_t length, uint8_t* out) override;

  // The value of state words 12-13 for block 0 of `nonce`.
  virtual uint64_t FirstCounter(const uint8_t* nonce) const = 0;

  uint64_t encryptionCount_ = 0;
  uint64_t decryptionCount_ = 0;

 private:
  struct Keystream;
  void Transform(Keystream& keystream, const uint8_t* nonce, uint64_t& count, const uint8_t* in, size_t length,
                 uint8_t* out);
  std::unique_ptr<Keystream> encryption_;
  std::unique_ptr<Keystream> decryption_;
};

// ChaCha20 with an 8-byte nonce and a 64-bit block counter (the original variant).
class CChaCha20Cryptor : public CChaCha20CryptorBase {
 public:
  CChaCha20Cryptor(const std::string& method, const std::string& password);

 protected:
  uint64_t FirstCounter(const uint8_t* nonce) const override;
};

// ChaCha20 with a 12-byte nonce and a 32-bit block counter (RFC 8439).
class CChaCha20IetfCryptor : public CChaCha20CryptorBase {
 public:
  CChaCha20IetfCryptor(const std::string& method, const std::string& password);

 protected:
  uint64_t FirstCounter(const uint8_t* nonce) const override;
};
