// Decrypt fed with outside bytes (what a server or anyone on the path sends).
// Input: byte 0 picks the method, and whether the chunks are decrypted in place (as the
// relay decrypts what it reads from the server) or into a second buffer; then repeated
// records of one size byte followed by up to that many ciphertext bytes, each record one
// Decrypt call (a size of 0 is a zero-length call). Checks: no crash or sanitizer report;
// the out lengths add up to the input less the IV; and the chunked plaintext equals one
// Decrypt over the whole ciphertext into a second buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "crypto/cryptor.h"
#include "links/wire_names.h"

namespace {

const auto& kMethods = links::kCipherMethods;
constexpr size_t kMethodCount = std::size(links::kCipherMethods);

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* method = kMethods[data[0] % kMethodCount];
  const bool inPlace = (data[0] / kMethodCount) % 2 == 1;
  auto chunked = CreateCryptor(method, "fuzz password");
  auto whole = CreateCryptor(method, "fuzz password");
  Check(chunked && whole);

  std::vector<uint8_t> ciphertext;
  std::vector<uint8_t> plaintext;
  std::vector<uint8_t> out;
  size_t at = 1;
  while (at < size) {
    const size_t wanted = data[at++];
    const size_t length = std::min(wanted, size - at);
    // Exactly sized buffers, so that AddressSanitizer sees any read or write past them.
    std::vector<uint8_t> in(data + at, data + at + length);
    out.assign(length, 0);
    int outLength = -1;
    ciphertext.insert(ciphertext.end(), in.begin(), in.end());
    uint8_t* target = inPlace ? in.data() : out.data();
    Check(chunked->Decrypt(in.data(), static_cast<int>(length), target, &outLength));
    Check(outLength >= 0 && static_cast<size_t>(outLength) <= length);
    if (outLength > 0) plaintext.insert(plaintext.end(), target, target + outLength);
    at += length;
  }

  const size_t ivLength = static_cast<size_t>(chunked->IVLength());
  const size_t expected = ciphertext.size() > ivLength ? ciphertext.size() - ivLength : 0;
  Check(plaintext.size() == expected);

  std::vector<uint8_t> once(ciphertext.size());
  int onceLength = -1;
  Check(whole->Decrypt(ciphertext.data(), static_cast<int>(ciphertext.size()), once.data(), &onceLength));
  Check(static_cast<size_t>(onceLength) == expected);
  // Compared element by element: with nothing decrypted both vectors are empty and their
  // data() may be null, which memcmp must not be given even for a length of 0.
  Check(std::equal(plaintext.begin(), plaintext.end(), once.begin()));
  return 0;
}
