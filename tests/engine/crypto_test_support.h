#pragma once
// Helpers of the cipher tests: hex bytes, and cipher objects keyed by hand. The engines are
// keyed lazily, so a subclass may set the key and the IV before the first packet; its
// FillRandom repeats the fixed IV, so a ResetIV draws the same IV again.

#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "crypto/stream_cryptors.h"
#include "links/wire_names.h"

namespace crypto_test {

using Bytes = std::vector<uint8_t>;

inline Bytes Hex(const std::string& text) {
  Bytes bytes;
  int high = -1;
  for (char c : text) {
    int value;
    if (c >= '0' && c <= '9')
      value = c - '0';
    else if (c >= 'a' && c <= 'f')
      value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      value = c - 'A' + 10;
    else
      continue;  // spaces and separators are for the reader
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<uint8_t>(high << 4 | value));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd number of hex digits");
  return bytes;
}

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes Concat(const Bytes& a, const Bytes& b) {
  Bytes joined(a);
  joined.insert(joined.end(), b.begin(), b.end());
  return joined;
}

template <class Base>
class Keyed : public Base {
 public:
  template <class... Args>
  Keyed(const Bytes& key, const Bytes& iv, Args&&... args) : Base(std::forward<Args>(args)...), iv_(iv) {
    std::memcpy(this->key_, key.data(), key.size());
    if constexpr (std::is_base_of_v<CRC4Cryptor, Base>) {
      std::memcpy(this->baseKey_, key.data(), key.size());
      std::memcpy(this->decryptionKey_, key.data(), key.size());
    }
    Keyed::FillRandom(this->encryptionIV_, this->ivLength_);
  }

  void FillRandom(uint8_t* buffer, int length) override {
    for (int i = 0; i < length; ++i) buffer[i] = i < static_cast<int>(iv_.size()) ? iv_[i] : 0;
  }

  // Moves both ChaCha20 directions to a byte position, as if that much had been relayed.
  void SetByteCounts(uint64_t encryption, uint64_t decryption) {
    if constexpr (std::is_base_of_v<CChaCha20CryptorBase, Base>) {
      this->encryptionCount_ = encryption;
      this->decryptionCount_ = decryption;
    } else {
      throw std::logic_error("not a ChaCha20 cipher");
    }
  }

 private:
  Bytes iv_;
};

// A cipher of `method` with the given key bytes and a fixed encryption IV.
inline std::unique_ptr<CCryptor> MakeKeyed(const std::string& method, const Bytes& key, const Bytes& iv) {
  auto has = [&](const char* part) { return method.find(part) != std::string::npos; };
  // Key length of the method table: the size in the AES and Camellia names, else as given.
  const int keyLength = has("-128-") ? 16 : has("-192-") ? 24 : has("-256-") ? 32 : static_cast<int>(key.size());
  if (key.size() < static_cast<size_t>(keyLength) || key.size() > kMaxKeyLength)
    throw std::invalid_argument("key of the wrong size for " + method);
  if (method == "none") return std::make_unique<Keyed<CNoneCryptor>>(key, iv, method, "");
  if (has("aes-") && has("-cfb")) return std::make_unique<Keyed<CAESCfbCryptor>>(key, iv, method, "", keyLength);
  if (has("aes-") && has("-ctr")) return std::make_unique<Keyed<CAESCtrCryptor>>(key, iv, method, "", keyLength);
  if (has("camellia-")) return std::make_unique<Keyed<CCamelliaCfbCryptor>>(key, iv, method, "", keyLength);
  if (method == "rc4") return std::make_unique<Keyed<CRC4Cryptor>>(key, iv, method, "", 0);
  if (method == "rc4-md5") return std::make_unique<Keyed<CRC4Cryptor>>(key, iv, method, "", 16);
  if (method == "rc4-md5-6") return std::make_unique<Keyed<CRC4Cryptor>>(key, iv, method, "", 6);
  if (method == "salsa20") return std::make_unique<Keyed<CSalsa20Criptor>>(key, iv, method, "");
  if (method == "chacha20") return std::make_unique<Keyed<CChaCha20Cryptor>>(key, iv, method, "");
  if (method == "chacha20-ietf") return std::make_unique<Keyed<CChaCha20IetfCryptor>>(key, iv, method, "");
  throw std::invalid_argument("unknown method " + method);
}

// Every method of the wire-name list.
inline const std::vector<std::string>& AllMethods() {
  static const std::vector<std::string> methods(std::begin(links::kCipherMethods), std::end(links::kCipherMethods));
  return methods;
}

inline Bytes EncryptAll(CCryptor& cryptor, const Bytes& in) {
  Bytes out(in.size() + static_cast<size_t>(cryptor.IVLength()));
  int outLen = -1;
  cryptor.Encrypt(in.data(), static_cast<int>(in.size()), out.data(), &outLen);
  out.resize(static_cast<size_t>(outLen));
  return out;
}

inline Bytes DecryptAll(CCryptor& cryptor, const Bytes& in) {
  Bytes out(in.size() + 1);
  int outLen = -1;
  cryptor.Decrypt(in.data(), static_cast<int>(in.size()), out.data(), &outLen);
  out.resize(static_cast<size_t>(outLen));
  return out;
}

// The same, transforming one buffer onto itself, as the relay does: the buffer has room
// for the IV in front of the output.
inline Bytes EncryptInPlace(CCryptor& cryptor, const Bytes& in) {
  Bytes buffer(in);
  buffer.resize(in.size() + static_cast<size_t>(cryptor.IVLength()));
  int outLen = -1;
  cryptor.Encrypt(buffer.data(), static_cast<int>(in.size()), buffer.data(), &outLen);
  buffer.resize(static_cast<size_t>(outLen));
  return buffer;
}

inline Bytes DecryptInPlace(CCryptor& cryptor, const Bytes& in) {
  Bytes buffer(in);
  int outLen = -1;
  cryptor.Decrypt(buffer.data(), static_cast<int>(buffer.size()), buffer.data(), &outLen);
  buffer.resize(static_cast<size_t>(outLen));
  return buffer;
}

// The given bytes cut into pieces of the pattern's sizes, repeated until all are used.
inline std::vector<Bytes> Split(const Bytes& bytes, const std::vector<size_t>& pattern) {
  std::vector<Bytes> pieces;
  size_t at = 0;
  for (size_t i = 0; at < bytes.size(); ++i) {
    size_t size = std::min(pattern[i % pattern.size()], bytes.size() - at);
    pieces.emplace_back(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + size));
    at += size;
  }
  return pieces;
}

}  // namespace crypto_test
