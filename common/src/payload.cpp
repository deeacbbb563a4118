/*
 * Seals text by padding it, encrypting it with AES-ECB and writing the result as base64; opening
 * runs the same steps backwards. RunEcb serves both directions and sees whole blocks only, so the
 * callers add and remove the padding themselves. EncryptPayload and DecryptPayload fetch
 * PayloadKey() on each call and pass it to the variants with an explicit key.
 */
#include "common/payload.h"

#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <memory>

#include "common/settings.h"

namespace quorvex {
namespace {

constexpr size_t kAesBlockBytes = 16;
// The Windows client copies the key text into a zero-filled buffer of this size before the
// key schedule; only the first 16 or 24 bytes of it are ever used.
constexpr size_t kKeyBufferBytes = 512;
constexpr size_t kAes128KeyBytes = 16;
constexpr size_t kAes192KeyBytes = 24;

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Runs AES-ECB without padding over whole blocks; false when the key schedule fails.
bool RunEcb(std::string_view key, bool encrypt, const unsigned char* in, size_t length, std::string& out) {
  // The zero fill is what extends a short key: one of 10 characters gets 6 zero bytes for AES-128,
  // one of 17 gets 7 for AES-192. Both sides must extend it alike or the text will not open.
  std::array<unsigned char, kKeyBufferBytes> key_buffer{};
  std::memcpy(key_buffer.data(), key.data(), std::min(key.size(), key_buffer.size()));
  const EVP_CIPHER* cipher = key.size() <= kAes128KeyBytes ? EVP_aes_128_ecb() : EVP_aes_192_ecb();
  static_assert(kAes192KeyBytes <= kKeyBufferBytes);
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return false;
  if (EVP_CipherInit_ex(context.get(), cipher, nullptr, key_buffer.data(), nullptr, encrypt ? 1 : 0) != 1) return false;
  // OpenSSL pads by default; left on, it would add a second padding when sealing and reject texts
  // whose padding the lenient opening accepts.
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  out.resize(length);
  int written = 0;
  if (length > 0 && EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written, in,
                                     static_cast<int>(length)) != 1)
    return false;
  out.resize(static_cast<size_t>(written));
  return true;
}

// Gives the position in kBase64Alphabet, or -1 for a character outside it, "=" included.
int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form one 24-bit number that is cut into four 6-bit indexes: "Man" gives 19, 22,
    // 5 and 46, hence "TWFu".
    const uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64Alphabet[(n >> 18) & 63];
    out += kBase64Alphabet[(n >> 12) & 63];
    out += kBase64Alphabet[(n >> 6) & 63];
    out += kBase64Alphabet[n & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero bits and "=" fills the group up to four characters: "M"
    // alone gives "TQ==".
    uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kBase64Alphabet[(n >> 18) & 63];
    out += kBase64Alphabet[(n >> 12) & 63];
    out += rest == 2 ? kBase64Alphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string Base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  uint32_t group = 0;
  int count = 0;
  for (const char ch : text) {
    if (ch == '=') break;
    const int value = Base64Value(static_cast<unsigned char>(ch));
    if (value < 0) continue;  // outside the alphabet: the service never sends it; skip
    group = (group << 6) | static_cast<uint32_t>(value);
    if (++count == 4) {
      out += static_cast<char>((group >> 16) & 0xFF);
      out += static_cast<char>((group >> 8) & 0xFF);
      out += static_cast<char>(group & 0xFF);
      group = 0;
      count = 0;
    }
  }
  // A final group of two or three characters still carries one or two whole bytes.
  if (count == 2) {
    // Two characters hold 12 bits, of which the low 4 are filler: "TQ" is 1232, and shifted right
    // by 4 that is 77, "M". A single leftover character has too few bits for a byte and is
    // dropped.
    out += static_cast<char>((group >> 4) & 0xFF);
  } else if (count == 3) {
    out += static_cast<char>((group >> 10) & 0xFF);
    out += static_cast<char>((group >> 2) & 0xFF);
  }
  return out;
}

std::string EncryptPayloadWithKey(std::string_view plain, std::string_view key) {
  if (plain.empty()) return {};
  // 20 bytes get 12 bytes of value 12, and 32 bytes get a full extra block of 16, so the last byte
  // tells the opener how much to drop.
  const size_t pad = kAesBlockBytes - plain.size() % kAesBlockBytes;  // 16 when aligned
  std::string padded(plain);
  padded.append(pad, static_cast<char>(pad));
  std::string sealed;
  if (!RunEcb(key, true, reinterpret_cast<const unsigned char*>(padded.data()), padded.size(), sealed)) return {};
  return Base64Encode(sealed);
}

std::string DecryptPayloadWithKey(std::string_view sealed, std::string_view key) {
  if (sealed.empty()) return {};
  const std::string decoded = Base64Decode(sealed);
  // Rounds down to whole blocks, so 40 decoded bytes give 32 and the odd 8 are ignored. The check
  // for zero below also keeps plain.back() from running on an empty text.
  const size_t whole = decoded.size() / kAesBlockBytes * kAesBlockBytes;
  if (whole == 0) return {};
  std::string plain;
  if (!RunEcb(key, false, reinterpret_cast<const unsigned char*>(decoded.data()), whole, plain)) return {};
  // The padding is not otherwise checked; a count beyond the text empties it.
  const size_t drop = static_cast<unsigned char>(plain.back());
  // With 32 bytes, a last byte of 12 leaves 20 and one of 40 leaves nothing. The unsigned cast
  // above matters: a negative char would turn into a huge count.
  plain.resize(drop >= plain.size() ? 0 : plain.size() - drop);
  return plain;
}

std::string EncryptPayload(std::string_view plain) { return EncryptPayloadWithKey(plain, PayloadKey()); }

std::string DecryptPayload(std::string_view sealed) { return DecryptPayloadWithKey(sealed, PayloadKey()); }

}  // namespace quorvex
