// Server side of "auth_aes128_md5"/"auth_aes128_sha1": checks the first
// packet's HMACs (byte 0, the user block, the whole packet), decrypts the user block and
// checks time, lengths and connection id; then every data packet's two HMACs under the
// user key and the packet counter, and the length range. UDP: user id and HMAC.
#include <sodium.h>

#include <cstring>

#include "plugins/plugin_shared.h"
#include "replay_guard.h"
#include "server_codecs_internal.h"
#include "server_user_key.h"

using namespace ssrts;

namespace {

// Byte 0, 6 bytes of its HMAC, 4 of user id, 16 of encrypted block and 4 of the user block's HMAC.
constexpr size_t kFirstHeader = 31;
constexpr size_t kMaxPacket = 8191;
// Two length bytes, two of length HMAC and four of packet HMAC. This minimum also keeps the reads
// of p[4] to p[6] inside the packet.
constexpr size_t kMinPacket = 8;
constexpr size_t kReplyUnit = 2000;

// Decoding the first packet sets userKey_, which the data packets of both directions depend on, so
// Encode must not run before that. Each direction then counts its own packets.
class AuthAes128Server : public ServerProtocol {
 public:
  AuthAes128Server(const ServerSettings& settings, CipherView cipher, bool sha1)
      : cipher_(cipher),
        sha1_(sha1),
        salt_(sha1 ? "auth_aes128_sha1" : "auth_aes128_md5"),
        user_(ParseServerUser(settings.protocolParam)) {}

  // True with nothing added to out means more bytes are needed; they stay in buffer_ for the next
  // call. False means a check failed and why names it.
  bool Decode(const uint8_t* data, size_t length, Bytes& out, std::string& why) override {
    Append(buffer_, data, length);
    if (!firstDone_) {
      if (!DecodeFirst(out, why)) return false;
      if (!firstDone_) return true;
    }
    uint8_t mac[20];
    while (buffer_.size() > 4) {
      const uint8_t* p = buffer_.data();
      std::string packet = "data packet " + std::to_string(receiveCounter_);
      // The length is authenticated before it is used, so a corrupt one is reported at once
      // instead of making the loop wait for bytes that never come.
      CounterMac(receiveCounter_, p, 2, mac);
      if (std::memcmp(mac, p + 2, 2) != 0) {
        why = packet + ": length HMAC mismatch (counter " + std::to_string(receiveCounter_) + ")";
        return false;
      }
      size_t total = ReadLE16(p);
      if (total < kMinPacket || total > kMaxPacket) {
        why = packet + ": length " + std::to_string(total) + " out of range";
        return false;
      }
      if (buffer_.size() < total) break;
      CounterMac(receiveCounter_, p, total - 4, mac);
      if (std::memcmp(mac, p + total - 4, 4) != 0) {
        why = packet + ": packet HMAC mismatch";
        return false;
      }
      size_t padding = p[4] == 0xFF ? ReadLE16(p + 5) : p[4];
      // The padding length counts its own bytes: p[4] = 5 puts the payload at p + 9. Lengths from
      // 128 up must use the 0xFF form and shorter ones must not, so 50 written in the long form is
      // refused.
      if (padding < 1 || 4 + padding > total - 4 || (padding >= 128) != (p[4] == 0xFF)) {
        why = packet + ": bad padding length " + std::to_string(padding);
        return false;
      }
      out.insert(out.end(), p + 4 + padding, p + total - 4);
      Consume(buffer_, total);
      // Advances only after a complete packet, so an incomplete one is checked again under the
      // same counter.
      ++receiveCounter_;
    }
    return true;
  }

  void Encode(const uint8_t* data, size_t length, Bytes& out) override {
    uint8_t mac[20];
    for (size_t offset = 0; offset < length; offset += kReplyUnit) {
      size_t n = std::min(kReplyUnit, length - offset);
      // Small payloads get more padding: 1 to 512 bytes up to n = 400, 1 to 256 up to 1300, and a
      // single byte above. The largest packet is 2000 + 1 + 8 = 2009 bytes, well below kMaxPacket.
      size_t padding = n > 1300 ? 1 : 1 + randombytes_uniform(n > 400 ? 256 : 512);
      size_t total = padding + n + 8;
      size_t at = out.size();
      out.resize(at + total);
      uint8_t* p = out.data() + at;
      PutLE16(p, static_cast<uint16_t>(total));
      // Fills the whole padding first; the length bytes written below then overwrite its start.
      randombytes_buf(p + 4, padding);
      std::memcpy(p + 4 + padding, data + offset, n);
      CounterMac(sendCounter_, p, 2, mac);
      std::memcpy(p + 2, mac, 2);
      if (padding < 128) {
        p[4] = static_cast<uint8_t>(padding);
      } else {
        // A padding of 200 is written as FF C8 00.
        p[4] = 0xFF;
        PutLE16(p + 5, static_cast<uint16_t>(padding));
      }
      // Must come last, because this HMAC covers the length HMAC, the padding and the payload.
      CounterMac(sendCounter_, p, total - 4, mac);
      std::memcpy(p + total - 4, mac, 4);
      ++sendCounter_;
    }
  }

  // The datagram ends in a 4-byte user id and a 4-byte HMAC that covers the id as well. Both are
  // cut off on success, and userKey is left filled for the caller.
  bool UdpDecode(Bytes& datagram, Bytes& userKey, std::string& why) override {
    if (datagram.size() < 8) {
      why = "datagram of " + std::to_string(datagram.size()) + " bytes is too short";
      return false;
    }
    size_t n = datagram.size();
    if (!UserKeyFor(ReadLE32(datagram.data() + n - 8), userKey, why)) return false;
    uint8_t mac[20];
    Mac(userKey.data(), userKey.size(), datagram.data(), n - 4, mac);
    if (std::memcmp(mac, datagram.data() + n - 4, 4) != 0) {
      why = "datagram HMAC mismatch";
      return false;
    }
    datagram.resize(n - 8);
    return true;
  }

  // Replies differ from requests: they carry no user id and are signed with the cipher key, so the
  // user key argument is ignored.
  void UdpEncode(Bytes& datagram, const Bytes&) override {
    uint8_t mac[20];
    Mac(cipher_.key, static_cast<size_t>(cipher_.keyLength), datagram.data(), datagram.size(), mac);
    Append(datagram, mac, 4);
  }

 private:
  // out must have room for 20 bytes; MD5 fills only the first 16.
  void Mac(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t length, uint8_t out[20]) const {
    if (sha1_) {
      HmacSha1(key, keyLength, data, length, out);
    } else {
      HmacMd5(key, keyLength, data, length, out);
    }
  }
  // Appends the counter to the user key in little-endian order, so a lost, repeated or reordered
  // packet fails its HMAC.
  void CounterMac(uint32_t counter, const uint8_t* data, size_t length, uint8_t out[20]) const {
    Bytes key = userKey_;
    key.resize(key.size() + 4);
    PutLE32(key.data() + key.size() - 4, counter);
    Mac(key.data(), key.size(), data, length, out);
  }

  // With a user from the protocol parameter, the id must match and the key is the hash of its key
  // text, 20 bytes for SHA-1 or 16 for MD5. Otherwise any id is accepted and the cipher key is
  // used.
  bool UserKeyFor(uint32_t userId, Bytes& key, std::string& why) const {
    if (user_.fromParameter) {
      if (userId != user_.id) {
        why = "unknown user id " + std::to_string(userId) + " (expected " + std::to_string(user_.id) + ")";
        return false;
      }
      key.resize(sha1_ ? 20 : 16);
      if (sha1_) {
        Sha1(reinterpret_cast<const uint8_t*>(user_.keyText.data()), user_.keyText.size(), key.data());
      } else {
        Md5(reinterpret_cast<const uint8_t*>(user_.keyText.data()), user_.keyText.size(), key.data());
      }
      return true;
    }
    key.assign(cipher_.key, cipher_.key + cipher_.keyLength);
    return true;
  }

  // Returns true with firstDone_ still false while bytes are missing. Nothing is consumed in that
  // case, so the next call repeats the checks from the start.
  bool DecodeFirst(Bytes& out, std::string& why) {
    if (buffer_.size() < kFirstHeader) return true;
    const uint8_t* p = buffer_.data();
    Bytes ivKey(cipher_.clientIV, cipher_.clientIV + cipher_.ivLength);
    Append(ivKey, cipher_.key, static_cast<size_t>(cipher_.keyLength));
    uint8_t mac[20];
    Mac(ivKey.data(), ivKey.size(), p, 1, mac);
    if (std::memcmp(mac, p + 1, 6) != 0) {
      why = "first packet: HMAC of byte 0 mismatch";
      return false;
    }
    Mac(ivKey.data(), ivKey.size(), p + 7, 20, mac);
    if (std::memcmp(mac, p + 27, 4) != 0) {
      why = "first packet: HMAC of the user block mismatch";
      return false;
    }
    if (!UserKeyFor(ReadLE32(p + 7), userKey_, why)) return false;
    // The block's AES key is the MD5 of the Base64 user key followed by the protocol name in
    // salt_.
    std::string aesKeyText = Base64Encode(userKey_.data(), userKey_.size()) + salt_;
    uint8_t aesKey[16], block[16];
    Md5(reinterpret_cast<const uint8_t*>(aesKeyText.data()), aesKeyText.size(), aesKey);
    Aes128DecryptBlock(aesKey, p + 11, block);
    // The decrypted block holds the time stamp at 0, client id at 4, connection id at 8, total
    // length at 12 and padding length at 14.
    size_t total = ReadLE16(block + 12);
    size_t padding = ReadLE16(block + 14);
    // Demands 1 to 1200 payload bytes: with a padding of 100, total must lie between 136 and 1335.
    // The second test must precede the third, whose unsigned subtraction would otherwise wrap.
    if (padding > 0x3FF || total < kFirstHeader + padding + 4 + 1 || total - kFirstHeader - padding - 4 > 1200) {
      why = "first packet: lengths N " + std::to_string(total) + " and R " + std::to_string(padding) + " inconsistent";
      return false;
    }
    if (!CheckTimestamp(ReadLE32(block), why)) return false;
    if (buffer_.size() < total) return true;
    Mac(userKey_.data(), userKey_.size(), p, total - 4, mac);
    if (std::memcmp(mac, p + total - 4, 4) != 0) {
      why = "first packet: HMAC under the user key mismatch";
      return false;
    }
    // Must stay after the wait for the full packet, because it records the pair: a first packet
    // arriving in pieces would otherwise be reported as its own duplicate.
    if (!RememberConnection(block + 4, ReadLE32(block + 8), why)) return false;
    out.insert(out.end(), p + kFirstHeader + padding, p + total - 4);
    Consume(buffer_, total);
    firstDone_ = true;
    return true;
  }

  CipherView cipher_;
  bool sha1_;
  std::string salt_;
  ServerUser user_;
  Bytes userKey_;
  ByteQueue buffer_;
  bool firstDone_ = false;
  // The first packet is not counted, so the first data packet in each direction uses 1.
  uint32_t receiveCounter_ = 1;
  uint32_t sendCounter_ = 1;
};

}  // namespace

// sha1 selects both the hash and the matching salt text.
std::unique_ptr<ServerProtocol> MakeServerAuthAes128(const ServerSettings& settings, CipherView cipher, bool sha1) {
  return std::make_unique<AuthAes128Server>(settings, cipher, sha1);
}
