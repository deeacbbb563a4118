// AES-CFB, AES-CTR and Camellia-CFB: Crypto++ block ciphers in CFB-128 and CTR mode. The
// mode objects keep their position inside the current block across calls. Crypto++ picks
// AES-NI at run time where the processor has it.
#include <cryptopp/aes.h>
#include <cryptopp/camellia.h>
#include <cryptopp/modes.h>
#include <cryptopp/secblock.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "crypto/stream_cryptors.h"

namespace {

// Crypto++'s CTR mode increments the whole 16-byte counter block as one big-endian number,
// which is the counter the servers' aes-*-ctr uses.
template <class EncryptionMode, class DecryptionMode>
struct ModeEngines {
  EncryptionMode encryption;
  DecryptionMode decryption;
};

// Crypto++ decrypts CFB through its parallel (AES-NI) path only while the stream sits at a
// block boundary and the output is 16-byte aligned; otherwise it works one block at a time,
// about five times slower. Relay reads come in any length, so the stream is brought back
// to a boundary first and the bulk goes through an aligned scratch buffer when needed.
template <class DecryptionMode>
struct CfbDecryption {
  static constexpr size_t kBlock = 16;
  static constexpr size_t kScratch = 65536;

  void Start() { position = 0; }

  void Process(const uint8_t* in, size_t length, uint8_t* out) {
    size_t head = std::min(length, (kBlock - position % kBlock) % kBlock);
    if (head) mode.ProcessData(out, in, head);
    in += head;
    out += head;
    length -= head;
    position = (position + head + length) % kBlock;
    if (reinterpret_cast<uintptr_t>(out) % kBlock == 0) {
      mode.ProcessData(out, in, length);
      return;
    }
    if (scratch.size() < kScratch) scratch.New(kScratch);
    while (length) {
      size_t n = std::min(length, kScratch);
      mode.ProcessData(scratch.data(), in, n);
      std::memcpy(out, scratch.data(), n);
      in += n;
      out += n;
      length -= n;
    }
  }

  DecryptionMode mode;
  size_t position = 0;  // bytes into the current block
  CryptoPP::AlignedSecByteBlock scratch;
};

}  // namespace

struct CAESCfbCryptor::Engines {
  CryptoPP::CFB_Mode<CryptoPP::AES>::Encryption encryption;
  CfbDecryption<CryptoPP::CFB_Mode<CryptoPP::AES>::Decryption> decryption;
};
struct CAESCtrCryptor::Engines
    : ModeEngines<CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption, CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption> {};
struct CCamelliaCfbCryptor::Engines {
  CryptoPP::CFB_Mode<CryptoPP::Camellia>::Encryption encryption;
  CfbDecryption<CryptoPP::CFB_Mode<CryptoPP::Camellia>::Decryption> decryption;
};

// --- AES-CFB

CAESCfbCryptor::CAESCfbCryptor(const std::string& method, const std::string& password, int keyLength)
    : CStreamCryptor(method, password, keyLength, 16), engines_(std::make_unique<Engines>()) {}

CAESCfbCryptor::~CAESCfbCryptor() = default;

void CAESCfbCryptor::StartEncryption() {
  engines_->encryption.SetKeyWithIV(key_, static_cast<size_t>(keyLength_), encryptionIV_, 16);
}

void CAESCfbCryptor::StartDecryption() {
  engines_->decryption.mode.SetKeyWithIV(key_, static_cast<size_t>(keyLength_), decryptionIV_, 16);
  engines_->decryption.Start();
}

void CAESCfbCryptor::EncryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  engines_->encryption.ProcessData(out, in, length);
}

void CAESCfbCryptor::DecryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  engines_->decryption.Process(in, length, out);
}

// --- AES-CTR

CAESCtrCryptor::CAESCtrCryptor(const std::string& method, const std::string& password, int keyLength)
    : CStreamCryptor(method, password, keyLength, 16), engines_(std::make_unique<Engines>()) {}

CAESCtrCryptor::~CAESCtrCryptor() = default;

void CAESCtrCryptor::StartEncryption() {
  engines_->encryption.SetKeyWithIV(key_, static_cast<size_t>(keyLength_), encryptionIV_, 16);
}

void CAESCtrCryptor::StartDecryption() {
  engines_->decryption.SetKeyWithIV(key_, static_cast<size_t>(keyLength_), decryptionIV_, 16);
}

void CAESCtrCryptor::EncryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  engines_->encryption.ProcessData(out, in, length);
}

void CAESCtrCryptor::DecryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  engines_->decryption.ProcessData(out, in, length);
}

// --- Camellia-CFB

CCamelliaCfbCryptor::CCamelliaCfbCryptor(const std::string& method, const std::string& password, int keyLength)
    : CStreamCryptor(method, password, keyLength, 16), engines_(std::make_unique<Engines>()) {}

CCamelliaCfbCryptor::~CCamelliaCfbCryptor() = default;

void CCamelliaCfbCryptor::StartEncryption() {
  engines_->encryption.SetKeyWithIV(key_, static_cast<size_t>(keyLength_), encryptionIV_, 16);
}

void CCamelliaCfbCryptor::StartDecryption() {
  engines_->decryption.mode.SetKeyWithIV(key_, static_cast<size_t>(keyLength_), decryptionIV_, 16);
  engines_->decryption.Start();
}

void CCamelliaCfbCryptor::EncryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  engines_->encryption.ProcessData(out, in, length);
}

void CCamelliaCfbCryptor::DecryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  engines_->decryption.Process(in, length, out);
}
