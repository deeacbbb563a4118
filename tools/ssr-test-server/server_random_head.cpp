// Server side of "random_head": the client's first bytes are a random preamble
// whose last 4 bytes are the complemented CRC-32 of the rest; the server answers with
// random bytes, and from then on the stream passes through.
#include <sodium.h>

#include "plugins/plugin_shared.h"
#include "server_codecs_internal.h"

namespace {

constexpr size_t kMinPreamble = 8;
constexpr size_t kMaxPreamble = 103;

class RandomHeadServer : public ServerObfs {
 public:
  bool Decode(const uint8_t* data, size_t length, Bytes& out, Bytes& reply, std::string& why) override {
    if (preambleSeen_) {
      Append(out, data, length);
      return true;
    }
    Append(preamble_, data, length);
    // The client sends nothing else before the answer, so the preamble is all we hold.
    size_t n = preamble_.size();
    if (n < kMinPreamble || n > kMaxPreamble) {
      why = "preamble of " + std::to_string(n) + " bytes (expected 8 to 103)";
      return false;
    }
    uint32_t expected = 0xFFFFFFFFu ^ Crc32(preamble_.data(), n - 4);
    if (ReadLE32(preamble_.data() + n - 4) != expected) {
      why = "preamble CRC mismatch over " + std::to_string(n) + " bytes";
      return false;
    }
    preambleSeen_ = true;
    reply.resize(4 + randombytes_uniform(96));
    randombytes_buf(reply.data(), reply.size());
    return true;
  }

  void Encode(const uint8_t* data, size_t length, Bytes& out) override { Append(out, data, length); }

 private:
  Bytes preamble_;
  bool preambleSeen_ = false;
};

}  // namespace

std::unique_ptr<ServerObfs> MakeServerRandomHead() { return std::make_unique<RandomHeadServer>(); }
