// ChaCha20 (8-byte nonce) and ChaCha20-IETF (12-byte nonce) over libsodium's stateless
// stream functions. Each direction is (IV, byte count N); a call XORs its input with the
// keystream from byte N on. The partial leading block goes through one 64-byte block on
// the stack and the aligned rest straight from input to output, so a call needs no heap
// allocation on the hot path.
#include <algorithm>
#include <cstring>

#include <sodium.h>

#include "crypto/stream_cryptors.h"

namespace {

constexpr uint64_t kChaChaBlockBytes = 64;
constexpr uint64_t kIetfCounterBlocks = uint64_t{1} << 32;  // RFC 8439's 32-bit block counter

uint32_t LoadLittleEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

}  // namespace

void CChaCha20CryptorBase::ResetIV() {
  CStreamCryptor::ResetIV();
  encryptionCount_ = 0;
  decryptionCount_ = 0;
}

void CChaCha20CryptorBase::EncryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  Transform(encryptionIV_, encryptionCount_, in, length, out);
}

void CChaCha20CryptorBase::DecryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  Transform(decryptionIV_, decryptionCount_, in, length, out);
}

void CChaCha20CryptorBase::Transform(const uint8_t* nonce, uint64_t& count, const uint8_t* in, size_t length,
                                     uint8_t* out) const {
  uint64_t block = count / kChaChaBlockBytes;
  const size_t offset = static_cast<size_t>(count % kChaChaBlockBytes);
  count += length;
  if (offset != 0) {
    // The rest of a block begun by an earlier call: input placed at its offset in a block
    // of filler, so that it meets the keystream bytes from position N on.
    uint8_t scratch[kChaChaBlockBytes] = {};
    const size_t head = std::min(length, static_cast<size_t>(kChaChaBlockBytes) - offset);
    std::memcpy(scratch + offset, in, head);
    XorFromBlock(nonce, block, scratch, offset + head, scratch);
    std::memcpy(out, scratch + offset, head);
    sodium_memzero(scratch, sizeof scratch);  // the filler now holds keystream
    in += head;
    out += head;
    length -= head;
    ++block;
  }
  if (length > 0) XorFromBlock(nonce, block, in, length, out);
}

CChaCha20Cryptor::CChaCha20Cryptor(const std::string& method, const std::string& password)
    : CChaCha20CryptorBase(method, password, 32, 8) {}

void CChaCha20Cryptor::XorFromBlock(const uint8_t* nonce, uint64_t block, const uint8_t* in, size_t length,
                                    uint8_t* out) const {
  crypto_stream_chacha20_xor_ic(out, in, length, nonce, block, key_);
}

CChaCha20IetfCryptor::CChaCha20IetfCryptor(const std::string& method, const std::string& password)
    : CChaCha20CryptorBase(method, password, 32, 12) {}

// RFC 8439 ends a nonce's keystream after 2^32 blocks (256 GiB), and libsodium aborts the
// process when asked past that point. A longer stream continues the way OpenSSL and
// libsodium's own block loop do, carrying the block counter into the first nonce word:
// with the 12-byte nonce n, block b >= 2^32 is block ((LE32(n[0..4]) << 32) + b) of the
// 8-byte-nonce variant under nonce n[4..12]. The keystream so never repeats within an
// object. (Whether a peer follows that far is its own matter; none that truncates the
// counter can be matched without reusing keystream.)
void CChaCha20IetfCryptor::XorFromBlock(const uint8_t* nonce, uint64_t block, const uint8_t* in, size_t length,
                                        uint8_t* out) const {
  if (block < kIetfCounterBlocks) {
    const uint64_t room = (kIetfCounterBlocks - block) * kChaChaBlockBytes;
    const size_t now = length < room ? length : static_cast<size_t>(room);
    crypto_stream_chacha20_ietf_xor_ic(out, in, now, nonce, static_cast<uint32_t>(block), key_);
    in += now;
    out += now;
    length -= now;
    block = kIetfCounterBlocks;
  }
  if (length > 0) {
    const uint64_t carried = (uint64_t{LoadLittleEndian32(nonce)} << 32) + block;
    crypto_stream_chacha20_xor_ic(out, in, length, nonce + 4, carried, key_);
  }
}
