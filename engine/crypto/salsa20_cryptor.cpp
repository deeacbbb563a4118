// Salsa20/20 with an 8-byte nonce, from Crypto++.
#include <cryptopp/salsa.h>

#include "crypto/stream_cryptors.h"

// One engine per direction, since each remembers how far its keystream has run.
struct CSalsa20Criptor::Engines {
  CryptoPP::Salsa20::Encryption encryption;
  CryptoPP::Salsa20::Encryption decryption;
};

CSalsa20Criptor::CSalsa20Criptor(const std::string& method, const std::string& password)
    : CStreamCryptor(method, password, 32, 8), engines_(std::make_unique<Engines>()) {}

// Defined here because unique_ptr needs the complete Engines type to delete it.
CSalsa20Criptor::~CSalsa20Criptor() = default;

// Both directions use the same key and differ by IV; keying again restarts the keystream at block
// 0.
void CSalsa20Criptor::StartEncryption() { engines_->encryption.SetKeyWithIV(key_, 32, encryptionIV_, 8); }

void CSalsa20Criptor::StartDecryption() { engines_->decryption.SetKeyWithIV(key_, 32, decryptionIV_, 8); }

void CSalsa20Criptor::EncryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  engines_->encryption.ProcessData(out, in, length);
}

void CSalsa20Criptor::DecryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  engines_->decryption.ProcessData(out, in, length);
}
