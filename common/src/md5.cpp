/*
 * Computes MD5 through OpenSSL's EVP interface, in one call for bytes in memory and piece by piece
 * for a file; both paths end in ToHex. A failed digest step gives an empty text, which cannot be
 * mistaken for a digest of 32 digits.
 */
#include "common/md5.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <memory>

namespace quorvex {
namespace {

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Files are read in pieces of this size.
constexpr size_t kFileChunkBytes = 512;

std::string ToHex(const unsigned char* digest, unsigned length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned i = 0; i < length; ++i) {
    // The high four bits go first, so a byte of 10 becomes "0a".
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

}  // namespace

std::string Md5Hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) != 1) return {};
  return ToHex(digest.data(), length);
}

std::string Md5FileHex(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return {};
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return {};
  std::array<char, kFileChunkBytes> chunk{};
  size_t got = 0;
  // An empty file skips the loop and gets the digest of empty input, not an empty text.
  while ((got = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0) {
    if (EVP_DigestUpdate(context.get(), chunk.data(), got) != 1) return {};
  }
  // Without this check, a read error would yield the digest of only the part read.
  if (std::ferror(file.get())) return {};
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) return {};
  return ToHex(digest.data(), length);
}

}  // namespace quorvex
