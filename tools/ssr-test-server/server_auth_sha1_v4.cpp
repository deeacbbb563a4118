// Server side of "auth_sha1_v4": checks the first packet's length CRC, HMAC,
// padding marker, time and connection id, then every data packet's length CRC, length
// range and Adler-32; frames the replies as data packets.
#include <sodium.h>

#include <cstring>

#include "plugins/plugin_shared.h"
#include "replay_guard.h"
#include "server_codecs_internal.h"

using namespace ssrts;

namespace {

constexpr char kSalt[] = "auth_sha1_v4";
// Upper limit for the total length of the first packet and of data packets alike.
constexpr size_t kMaxPacket = 8191;
constexpr size_t kMinDataPacket = 7;
constexpr size_t kReplyUnit = 2000;

// The padding length includes its own marker: 05 means 5 bytes in all, FF 01 00 means 256 with a
// 3-byte marker. Callers must have three readable bytes at p.
uint32_t PaddingOf(const uint8_t* p) { return p[0] == 0xFF ? ReadBE16(p + 1) : p[0]; }

class AuthSha1V4Server : public ServerProtocol {
 public:
  explicit AuthSha1V4Server(CipherView cipher) : cipher_(cipher) {}

  bool Decode(const uint8_t* data, size_t length, Bytes& out, std::string& why) override {
    Append(buffer_, data, length);
    if (!firstDone_) {
      if (!DecodeFirst(out, why)) return false;
      if (!firstDone_) return true;
    }
    while (buffer_.size() > 4) {
      const uint8_t* p = buffer_.data();
      // Only the low 16 bits of the CRC are sent. Checking them before using the length stops a
      // damaged one from making the server wait for a false total.
      if ((Crc32(p, 2) & 0xFFFF) != ReadLE16(p + 2)) {
        why = "data packet " + std::to_string(packets_ + 1) + ": length CRC mismatch";
        return false;
      }
      size_t total = ReadBE16(p);
      if (total < kMinDataPacket || total > kMaxPacket) {
        why = "data packet " + std::to_string(packets_ + 1) + ": length " + std::to_string(total) + " out of range";
        return false;
      }
      if (buffer_.size() < total) break;
      // The checksum covers the whole packet except its own last 4 bytes.
      if (Adler32(p, total - 4) != ReadLE32(p + total - 4)) {
        why = "data packet " + std::to_string(packets_ + 1) + ": Adler-32 mismatch";
        return false;
      }
      size_t padding = PaddingOf(p + 4);
      // Lengths from 128 up must use the 3-byte marker and shorter ones the single byte, so a lone
      // 0x80 is refused. Padding may reach right up to the checksum, which leaves an empty
      // payload.
      if (padding < 1 || 4 + padding > total - 4 || (padding >= 128) != (p[4] == 0xFF)) {
        why = "data packet " + std::to_string(packets_ + 1) + ": bad padding marker " + std::to_string(padding);
        return false;
      }
      // Starts behind the marker, at 5 for the short form and 7 for the long one; with padding 1
      // there is nothing to check.
      for (size_t i = (padding < 128 ? 5 : 7); i < 4 + padding; ++i) {
        if (p[i] != 0) {
          why = "data packet " + std::to_string(packets_ + 1) + ": padding byte not zero";
          return false;
        }
      }
      out.insert(out.end(), p + 4 + padding, p + total - 4);
      Consume(buffer_, total);
      ++packets_;
    }
    return true;
  }

  void Encode(const uint8_t* data, size_t length, Bytes& out) override {
    for (size_t offset = 0; offset < length; offset += kReplyUnit) {
      size_t n = std::min(kReplyUnit, length - offset);
      // Padding is 1 byte above 1300 payload bytes, 1 to 256 above 400, and 1 to 512 otherwise.
      // The largest packet is thus 2000 + 1 + 8 = 2009 bytes, well within kMaxPacket.
      size_t padding = n > 1300 ? 1 : 1 + randombytes_uniform(n > 400 ? 256 : 512);
      size_t total = padding + n + 8;
      size_t at = out.size();
      // Zero-filling matters: the padding bytes behind the marker are not written again. The
      // Adler-32 is stored last because it covers everything before it.
      out.resize(at + total, 0);
      uint8_t* p = out.data() + at;
      PutBE16(p, static_cast<uint16_t>(total));
      PutLE16(p + 2, static_cast<uint16_t>(Crc32(p, 2) & 0xFFFF));
      if (padding < 128) {
        p[4] = static_cast<uint8_t>(padding);
      } else {
        p[4] = 0xFF;
        PutBE16(p + 5, static_cast<uint16_t>(padding));
      }
      std::memcpy(p + 4 + padding, data + offset, n);
      PutLE32(p + total - 4, Adler32(p, total - 4));
    }
  }

 private:
  bool DecodeFirst(Bytes& out, std::string& why) {
    // Six bytes hold the length and its CRC. Returning true with firstDone_ still false means more
    // input is needed.
    if (buffer_.size() < 6) return true;
    const uint8_t* p = buffer_.data();
    size_t total = ReadBE16(p);
    Bytes crcInput(p, p + 2);
    // The "- 1" leaves out the terminating NUL, which is not part of the CRC input.
    crcInput.insert(crcInput.end(), kSalt, kSalt + sizeof kSalt - 1);
    Append(crcInput, cipher_.key, static_cast<size_t>(cipher_.keyLength));
    if (Crc32(crcInput.data(), crcInput.size()) != ReadLE32(p + 2)) {
      why = "first packet: CRC of length, salt and key mismatch";
      return false;
    }
    // 28 is 6 bytes of header, 12 of fields and 10 of HMAC; at least one byte each of padding and
    // payload brings the minimum to 30.
    if (total < 28 + 1 + 1 || total > kMaxPacket) {
      why = "first packet: length " + std::to_string(total) + " out of range";
      return false;
    }
    if (buffer_.size() < total) return true;
    Bytes macKey(cipher_.clientIV, cipher_.clientIV + cipher_.ivLength);
    Append(macKey, cipher_.key, static_cast<size_t>(cipher_.keyLength));
    uint8_t mac[20];
    // Keyed with client IV and key, over everything but the last 10 bytes; only the first 10 of
    // the 20 MAC bytes are sent.
    HmacSha1(macKey.data(), macKey.size(), p, total - 10, mac);
    if (std::memcmp(mac, p + total - 10, 10) != 0) {
      why = "first packet: HMAC-SHA1 mismatch";
      return false;
    }
    size_t padding = PaddingOf(p + 6);
    // The last condition keeps at least one payload byte: a total of 100 allows padding up to 71.
    if (padding < 1 || padding > 1024 || (padding >= 128) != (p[6] == 0xFF) || padding + 28 >= total) {
      why = "first packet: bad padding length " + std::to_string(padding);
      return false;
    }
    const uint8_t* fields = p + 6 + padding;
    if (!CheckTimestamp(ReadLE32(fields), why)) return false;
    if (!RememberConnection(fields + 4, ReadLE32(fields + 8), why)) return false;
    // The first packet already carries payload, behind time, client id and connection id of 4
    // bytes each.
    out.insert(out.end(), fields + 12, p + total - 10);
    Consume(buffer_, total);
    firstDone_ = true;
    return true;
  }

  CipherView cipher_;
  ByteQueue buffer_;
  bool firstDone_ = false;
  // Counts accepted data packets, for the numbers in error messages only.
  unsigned long packets_ = 0;
};

}  // namespace

std::unique_ptr<ServerProtocol> MakeServerAuthSha1V4(CipherView cipher) {
  return std::make_unique<AuthSha1V4Server>(cipher);
}
