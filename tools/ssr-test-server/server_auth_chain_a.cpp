// Server side of "auth_chain_a": checks the first packet's two HMACs, decrypts
// the user block (time, client id, connection id, the client's overhead, zero field),
// then follows the client's hash chain: masked length, padding and payload position from
// the chained generator, HMAC under user key ‖ counter, RC4 payload. Replies start with
// the server's TCP MSS and use the server's own chain. UDP: the self-contained variant.
#include <sodium.h>
#include <strings.h>

#include <cstring>

#include "plugins/plugin_shared.h"
#include "plugins/protocol_auth_chain_a.h"
#include "replay_guard.h"
#include "server_codecs_internal.h"
#include "server_user_key.h"

using namespace ssrts;

namespace {

// The 36 bytes are 4 random bytes, 8 bytes of their HMAC, the masked user id (4), one AES block
// (16) and 4 bytes of HMAC over those last 20.
constexpr size_t kFirstHeader = 36;
// Payload plus padding must stay below this. The unmasked length can reach 65535, so a stream out
// of step is refused at once instead of waiting for bytes that never come.
constexpr int kMaxBody = 4096;
constexpr char kSalt[] = "auth_chain_a";
// The MSS this server announces: deliberately not the client's initial 1452, so that every
// connection exercises the client's switch to the server's value.
constexpr uint16_t kAnnouncedMss = 1400;
// Reply payload sizes, cycled, to cover every padding branch of the client's decoder.
constexpr int kReplySizes[] = {1448, 1, 400, 401, 900, 901, 1300, 1301, 1440, 1441, 3000, 4095};

// Each direction has its own hash, generator, RC4 stream and counter. DecodeFirst sets up both
// directions, so Encode must not run before the first packet has been accepted.
class AuthChainAServer : public ServerProtocol {
 public:
  AuthChainAServer(const ServerSettings& settings, CipherView cipher)
      : cipher_(cipher), user_(ParseServerUser(settings.protocolParam)) {
    // Comparing 14 characters matches both TLS ticket variants in any letter case; the expected
    // overhead is then 9, otherwise 4.
    bool tls = strncasecmp(settings.obfs.c_str(), "tls1.2_ticket_", 14) == 0;
    expectedOverhead_ = 4 + (tls ? 5 : 0);
  }

  bool Decode(const uint8_t* data, size_t length, Bytes& out, std::string& why) override {
    Append(buffer_, data, length);
    if (!firstDone_) {
      if (!DecodeFirst(why)) return false;
      // DecodeFirst also returns true while the header is incomplete, so only firstDone_ tells
      // whether data packets can follow.
      if (!firstDone_) return true;
    }
    while (buffer_.size() > 4) {
      const uint8_t* p = buffer_.data();
      std::string packet = "data packet " + std::to_string(receiveCounter_);
      // The length is masked with bytes 14 and 15 of the previous packet's full HMAC, or of the
      // first packet's HMAC for data packet 1. Unmasked bytes 0x2C, 0x01 give 44 + 256 = 300.
      int payload = (p[0] ^ lastClientHash_[14]) + 256 * (p[1] ^ lastClientHash_[15]);
      int padding = clientGenerator_.PaddingLength(payload, lastClientHash_);
      if (padding + payload >= kMaxBody) {
        why =
            packet + ": length " + std::to_string(payload) + " + padding " + std::to_string(padding) + " out of range";
        return false;
      }
      size_t total = static_cast<size_t>(padding + payload + 4);
      // Nothing has been consumed and lastClientHash_ is unchanged, so the next call works out the
      // same length and padding again from the same inputs.
      if (buffer_.size() < total) break;
      uint8_t mac[16];
      // The MAC covers the masked length, the padding and the still encrypted payload. Only two
      // bytes travel, but all 16 are kept as the hash for the next packet.
      CounterMac(receiveCounter_, p, total - 2, mac);
      if (std::memcmp(mac, p + total - 2, 2) != 0) {
        why = packet + ": HMAC mismatch (counter " + std::to_string(receiveCounter_) + ")";
        return false;
      }
      // Must follow PaddingLength on the same generator, as in PackServerPacket: no hash is passed
      // here, so the result rests on the generator's current state.
      int position = (payload > 0 && padding > 0) ? clientGenerator_.PayloadPosition(padding) : 0;
      size_t at = out.size();
      out.insert(out.end(), p + 2 + position, p + 2 + position + payload);
      // RC4 runs on from packet to packet over payload bytes only. Feeding it padding, or a
      // payload twice, would garble everything after it.
      clientRc4_.Process(out.data() + at, static_cast<size_t>(payload));
      std::memcpy(lastClientHash_, mac, 16);
      ++receiveCounter_;
      Consume(buffer_, total);
    }
    return true;
  }

  void Encode(const uint8_t* data, size_t length, Bytes& out) override {
    size_t offset = 0;
    while (offset < length) {
      // replyIndex_ survives between calls, so the cycle of sizes continues across replies; the
      // last piece of a call may be shorter than its turn.
      int want = kReplySizes[replyIndex_++ % (sizeof kReplySizes / sizeof kReplySizes[0])];
      Bytes payload;
      // Only the first reply packet carries the MSS, and its two bytes count towards the size:
      // 1448 leaves 1446 for data. An empty call sends no packet, so the MSS waits for real data.
      if (sendCounter_ == 1) {
        payload.resize(2);
        PutLE16(payload.data(), kAnnouncedMss);
        want -= 2;
        if (want < 1) want = 1;
      }
      size_t n = std::min(static_cast<size_t>(want), length - offset);
      Append(payload, data + offset, n);
      offset += n;
      PackServerPacket(payload, out);
    }
  }

  bool UdpDecode(Bytes& d, Bytes& userKey, std::string& why) override {
    size_t n = d.size();
    if (n <= 8) {
      why = "datagram of " + std::to_string(n) + " bytes is too short";
      return false;
    }
    // The datagram ends in 3 bytes that are hashed, 4 of masked user id and 1 of HMAC, after the
    // encrypted payload and its padding. The hash unmasks the id, gives the padding length and
    // keys RC4.
    uint8_t hash[16];
    HmacMd5(cipher_.key, static_cast<size_t>(cipher_.keyLength), d.data() + n - 8, 3, hash);
    uint32_t userId = ReadLE32(d.data() + n - 5) ^ ReadLE32(hash);
    if (!UserKeyFor(userId, userKey, why)) return false;
    uint8_t mac[16];
    HmacMd5(userKey.data(), userKey.size(), d.data(), n - 1, mac);
    if (mac[0] != d[n - 1]) {
      why = "datagram HMAC byte mismatch";
      return false;
    }
    // A fresh generator and RC4 stream per datagram keep datagrams independent, so loss or
    // reordering does no harm.
    ChainGenerator generator;
    int padding = generator.UdpPaddingLength(hash);
    if (static_cast<size_t>(padding) + 8 > n) {
      why = "datagram padding " + std::to_string(padding) + " longer than the datagram";
      return false;
    }
    // With n = 100 and 30 bytes of padding, 62 bytes of payload remain; the resize then drops
    // padding and tail together.
    size_t payload = n - 8 - static_cast<size_t>(padding);
    Rc4Stream rc4;
    KeyRc4(rc4, userKey, hash);
    rc4.Process(d.data(), payload);
    d.resize(payload);
    return true;
  }

  void UdpEncode(Bytes& d, const Bytes& userKey) override {
    // Replies carry no user id: all 7 tail bytes are random and all 7 are hashed, where UdpDecode
    // hashes only 3. The padding is added after encryption, and the MAC byte comes last because it
    // covers everything before it.
    uint8_t tail[7];
    randombytes_buf(tail, sizeof tail);
    uint8_t hash[16];
    HmacMd5(cipher_.key, static_cast<size_t>(cipher_.keyLength), tail, 7, hash);
    ChainGenerator generator;
    int padding = generator.UdpPaddingLength(hash);
    Rc4Stream rc4;
    KeyRc4(rc4, userKey, hash);
    rc4.Process(d.data(), d.size());
    size_t at = d.size();
    d.resize(at + static_cast<size_t>(padding));
    randombytes_buf(d.data() + at, static_cast<size_t>(padding));
    Append(d, tail, 7);
    uint8_t mac[16];
    HmacMd5(userKey.data(), userKey.size(), d.data(), d.size(), mac);
    d.push_back(mac[0]);
  }

 private:
  static void KeyRc4(Rc4Stream& rc4, const Bytes& userKey, const uint8_t hash[16]) {
    std::string text = Base64Encode(userKey.data(), userKey.size()) + Base64Encode(hash, 16);
    uint8_t key[16];
    Md5(reinterpret_cast<const uint8_t*>(text.data()), text.size(), key);
    rc4.SetKey(key, 16);
  }

  void CounterMac(uint32_t counter, const uint8_t* data, size_t length, uint8_t out[16]) const {
    // The counter is appended to the user key in little-endian order, so a 16-byte key with
    // counter 1 becomes a 20-byte HMAC key ending in 01 00 00 00.
    Bytes key = userKey_;
    key.resize(key.size() + 4);
    PutLE32(key.data() + key.size() - 4, counter);
    HmacMd5(key.data(), key.size(), data, length, out);
  }

  bool UserKeyFor(uint32_t userId, Bytes& key, std::string& why) const {
    // With a user in the protocol parameter the id must match and at most 32 characters of the key
    // text are used. Otherwise every id is accepted and the cipher key serves as user key.
    if (user_.fromParameter && !user_.keyText.empty()) {
      if (userId != user_.id) {
        why = "unknown user id " + std::to_string(userId) + " (expected " + std::to_string(user_.id) + ")";
        return false;
      }
      key.assign(user_.keyText.begin(), user_.keyText.begin() + std::min<size_t>(user_.keyText.size(), 32));
      return true;
    }
    key.assign(cipher_.key, cipher_.key + cipher_.keyLength);
    return true;
  }

  bool DecodeFirst(std::string& why) {
    if (buffer_.size() < kFirstHeader) return true;
    const uint8_t* p = buffer_.data();
    // The client IV is read here rather than in the constructor because it is filled only by the
    // first decryption.
    Bytes ivKey(cipher_.clientIV, cipher_.clientIV + cipher_.ivLength);
    Append(ivKey, cipher_.key, static_cast<size_t>(cipher_.keyLength));
    // Bytes 0 to 7 are checked against the packet, bytes 8 to 11 unmask the user id, and the whole
    // hash starts the client's chain.
    HmacMd5(ivKey.data(), ivKey.size(), p, 4, lastClientHash_);
    if (std::memcmp(lastClientHash_, p + 4, 8) != 0) {
      why = "first packet: HMAC of the 4 random bytes mismatch";
      return false;
    }
    uint32_t userId = ReadLE32(p + 12) ^ ReadLE32(lastClientHash_ + 8);
    if (!UserKeyFor(userId, userKey_, why)) return false;
    // Only 4 bytes are compared, but the full hash becomes the start of the server's chain.
    HmacMd5(userKey_.data(), userKey_.size(), p + 12, 20, lastServerHash_);
    if (std::memcmp(lastServerHash_, p + 32, 4) != 0) {
      why = "first packet: HMAC of the user block mismatch";
      return false;
    }
    std::string aesKeyText = Base64Encode(userKey_.data(), userKey_.size()) + kSalt;
    uint8_t aesKey[16], block[16];
    Md5(reinterpret_cast<const uint8_t*>(aesKeyText.data()), aesKeyText.size(), aesKey);
    Aes128DecryptBlock(aesKey, p + 16, block);
    if (!CheckTimestamp(ReadLE32(block), why)) return false;
    if (ReadLE16(block + 12) != expectedOverhead_) {
      why = "first packet: overhead field " + std::to_string(ReadLE16(block + 12)) + ", expected " +
            std::to_string(expectedOverhead_);
      return false;
    }
    if (ReadLE16(block + 14) != 0) {
      why = "first packet: reserved field not zero";
      return false;
    }
    // Comes after all other checks, so a packet refused by them never reaches the connection
    // record.
    if (!RememberConnection(block + 4, ReadLE32(block + 8), why)) return false;
    // Both directions start from the same key but advance separately. The keying must happen here,
    // before a data packet replaces lastClientHash_.
    KeyRc4(clientRc4_, userKey_, lastClientHash_);
    KeyRc4(serverRc4_, userKey_, lastClientHash_);
    Consume(buffer_, kFirstHeader);
    firstDone_ = true;
    return true;
  }

  void PackServerPacket(Bytes& payload, Bytes& out) {
    int length = static_cast<int>(payload.size());
    int padding = serverGenerator_.PaddingLength(length, lastServerHash_);
    int position = (length > 0 && padding > 0) ? serverGenerator_.PayloadPosition(padding) : 0;
    // Encrypts in the caller's buffer, so the payload is no longer plain text afterwards.
    serverRc4_.Process(payload.data(), payload.size());
    size_t at = out.size();
    out.resize(at + 2 + static_cast<size_t>(padding + length));
    uint8_t* p = out.data() + at;
    p[0] = static_cast<uint8_t>(length) ^ lastServerHash_[14];
    p[1] = static_cast<uint8_t>(length >> 8) ^ lastServerHash_[15];
    // The padding is written in one run and then split. With padding 10, position 4 and length
    // 100, bytes 6 to 11 move to 106 to 111 and the payload fills 6 to 105.
    randombytes_buf(p + 2, static_cast<size_t>(padding));
    // Payload after the first `position` random bytes; the rest of the padding follows.
    std::memmove(p + 2 + position + length, p + 2 + position, static_cast<size_t>(padding - position));
    std::memcpy(p + 2 + position, payload.data(), payload.size());
    // Overwrites the hash that masked this packet's length and chose its padding, so it must come
    // after both uses.
    CounterMac(sendCounter_, p, 2 + static_cast<size_t>(padding + length), lastServerHash_);
    Append(out, lastServerHash_, 2);
    ++sendCounter_;
  }

  // Holds pointers, not copies: the key and IV buffers must outlive this object.
  CipherView cipher_;
  ServerUser user_;
  int expectedOverhead_;
  Bytes userKey_;
  ByteQueue buffer_;
  bool firstDone_ = false;
  uint8_t lastClientHash_[16] = {};
  uint8_t lastServerHash_[16] = {};
  ChainGenerator clientGenerator_, serverGenerator_;
  Rc4Stream clientRc4_, serverRc4_;
  uint32_t receiveCounter_ = 1;
  uint32_t sendCounter_ = 1;
  size_t replyIndex_ = 0;
};

}  // namespace

std::unique_ptr<ServerProtocol> MakeServerAuthChainA(const ServerSettings& settings, CipherView cipher) {
  return std::make_unique<AuthChainAServer>(settings, cipher);
}
