// AES-CFB, AES-CTR and Camellia-CFB: Crypto++ block ciphers in CFB-128 and CTR mode. The
// mode objects keep their position inside the current block across calls. Crypto++ picks
// AES-NI at run time where the processor has it.
#include <cryptopp/aes.h>
#include <cryptopp/camellia.h>
#include <cryptopp/modes.h>

#include "crypto/stream_cryptors.h"

namespace {

// Crypto++'s CTR mode increments the whole 16-byte counter block as one big-endian number,
// which is the design's counter.
template <class EncryptionMode, class DecryptionMode>
struct ModeEngines {
  EncryptionMode encryption;
  DecryptionMode decryption;
};

}  // namespace

struct CAESCfbCryptor::Engines
    : ModeEngines<CryptoPP::CFB_Mode<CryptoPP::AES>::Encryption, CryptoPP::CFB_Mode<CryptoPP::AES>::Decryption> {};
struct CAESCtrCryptor::Engines
    : ModeEngines<CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption, CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption> {};
struct CCamelliaCfbCryptor::Engines : ModeEngines<CryptoPP::CFB_Mode<CryptoPP::Camellia>::Encryption,
                                                  CryptoPP::CFB_Mode<CryptoPP::Camellia>::Decryption> {};

// --- AES-CFB

CAESCfbCryptor::CAESCfbCryptor(const std::string& method, const std::string& password, int keyLength)
    : CStreamCryptor(method, password, keyLength, 16), engines_(std::make_unique<Engines>()) {}

CAESCfbCryptor::~CAESCfbCryptor() = default;

void CAESCfbCryptor::StartEncryption() {
  engines_->encryption.SetKeyWithIV(key_, static_cast<size_t>(keyLength_), encryptionIV_, 16);
}

void CAESCfbCryptor::StartDecryption() {
  engines_->decryption.SetKeyWithIV(key_, static_cast<size_t>(keyLength_), decryptionIV_, 16);
}

void CAESCfbCryptor::EncryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  engines_->encryption.ProcessData(out, in, length);
}

void CAESCfbCryptor::DecryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  engines_->decryption.ProcessData(out, in, length);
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
  engines_->decryption.SetKeyWithIV(key_, static_cast<size_t>(keyLength_), decryptionIV_, 16);
}

void CCamelliaCfbCryptor::EncryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  engines_->encryption.ProcessData(out, in, length);
}

void CCamelliaCfbCryptor::DecryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  engines_->decryption.ProcessData(out, in, length);
}
