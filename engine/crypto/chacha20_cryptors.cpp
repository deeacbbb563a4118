// ChaCha20 (8-byte nonce) and ChaCha20-IETF (12-byte nonce) over OpenSSL's libcrypto, whose
// vector code runs about twice as fast as libsodium's on the processors we measured (the
// cipher benchmark in 64 KiB calls: 0.20 against 0.43 CPU seconds per GiB). Each direction
// keeps one OpenSSL context positioned at its byte count; a call at another position (a
// reset, or a test that moves the count) positions it again.
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include <sodium.h>

#include "crypto/stream_cryptors.h"

namespace {

constexpr uint64_t kChaChaBlockBytes = 64;
// OpenSSL advances a 32-bit block counter (state word 12); a call never runs across a
// multiple of 2^32 blocks, where word 13 must take the carry.
constexpr uint64_t kBlocksPerCounterWord = uint64_t{1} << 32;

uint32_t LoadLittleEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

void StoreLittleEndian64(uint64_t value, uint8_t* bytes) {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Fetched once: an implicit fetch at every keying looks the cipher up in the providers.
const EVP_CIPHER* ChaCha20Cipher() {
  static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20", nullptr);
  return cipher;
}

}  // namespace

struct CChaCha20CryptorBase::Keystream {
  Keystream() : context(EVP_CIPHER_CTX_new()) {}
  ~Keystream() { EVP_CIPHER_CTX_free(context); }
  Keystream(const Keystream&) = delete;
  Keystream& operator=(const Keystream&) = delete;
  EVP_CIPHER_CTX* context;
  bool positioned = false;
  uint64_t position = 0;  // the byte count the context continues from
};

CChaCha20CryptorBase::CChaCha20CryptorBase(const std::string& method, const std::string& password, int keyLength,
                                           int ivLength)
    : CStreamCryptor(method, password, keyLength, ivLength),
      encryption_(std::make_unique<Keystream>()),
      decryption_(std::make_unique<Keystream>()) {}

CChaCha20CryptorBase::~CChaCha20CryptorBase() = default;

void CChaCha20CryptorBase::ResetIV() {
  CStreamCryptor::ResetIV();
  encryptionCount_ = 0;
  decryptionCount_ = 0;
  encryption_->positioned = false;
  decryption_->positioned = false;
}

void CChaCha20CryptorBase::EncryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  Transform(*encryption_, encryptionIV_, encryptionCount_, in, length, out);
}

void CChaCha20CryptorBase::DecryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  Transform(*decryption_, decryptionIV_, decryptionCount_, in, length, out);
}

void CChaCha20CryptorBase::Transform(Keystream& keystream, const uint8_t* nonce, uint64_t& count, const uint8_t* in,
                                     size_t length, uint8_t* out) {
  while (length > 0) {
    // State words 12-13 for the block that byte N falls in.
    const uint64_t counterWord = FirstCounter(nonce) + count / kChaChaBlockBytes;
    if (!keystream.positioned || keystream.position != count) {
      // Words 12-15 as OpenSSL takes them: the 64-bit block number, then nonce bytes.
      uint8_t iv[16];
      StoreLittleEndian64(counterWord, iv);
      std::memcpy(iv + 8, nonce + ivLength_ - 8, 8);
      EVP_EncryptInit_ex2(keystream.context, ChaCha20Cipher(), key_, iv, nullptr);
      // Into the block: the keystream bytes before N are drawn and dropped.
      const size_t skip = static_cast<size_t>(count % kChaChaBlockBytes);
      if (skip > 0) {
        uint8_t discard[kChaChaBlockBytes] = {};
        int ignored = 0;
        EVP_EncryptUpdate(keystream.context, discard, &ignored, discard, static_cast<int>(skip));
        sodium_memzero(discard, sizeof discard);
      }
      keystream.positioned = true;
      keystream.position = count;
    }
    const uint64_t blocksToCarry = kBlocksPerCounterWord - (counterWord % kBlocksPerCounterWord);
    const uint64_t bytesToCarry = blocksToCarry * kChaChaBlockBytes - count % kChaChaBlockBytes;
    // At most 1 GiB per call: OpenSSL counts in int.
    const size_t now = static_cast<size_t>(std::min<uint64_t>({length, bytesToCarry, uint64_t{1} << 30}));
    int produced = 0;
    EVP_EncryptUpdate(keystream.context, out, &produced, in, static_cast<int>(now));
    in += now;
    out += now;
    length -= now;
    count += now;
    keystream.position = count;
    // The next block needs the carry into word 13: position again.
    if (now == bytesToCarry) keystream.positioned = false;
  }
}

CChaCha20Cryptor::CChaCha20Cryptor(const std::string& method, const std::string& password)
    : CChaCha20CryptorBase(method, password, 32, 8) {}

uint64_t CChaCha20Cryptor::FirstCounter(const uint8_t*) const { return 0; }

CChaCha20IetfCryptor::CChaCha20IetfCryptor(const std::string& method, const std::string& password)
    : CChaCha20CryptorBase(method, password, 32, 12) {}

// RFC 8439 ends a nonce's keystream after 2^32 blocks (256 GiB). A longer stream continues
// the way OpenSSL and libsodium's own block loop do, carrying the block counter into the
// first nonce word, so the keystream never repeats within an object. (Whether a peer
// follows that far is its own matter; none that truncates the counter can be matched
// without reusing keystream.)
uint64_t CChaCha20IetfCryptor::FirstCounter(const uint8_t* nonce) const {
  return uint64_t{LoadLittleEndian32(nonce)} << 32;
}
