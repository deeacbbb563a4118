/*
 * Builds and reads packets whose length mask, padding and payload position follow from the hash of
 * the packet before, with a separate chain, counter and RC4 stream for each direction. The first
 * send sets up both chains and both streams, so it must come before any TCP packet is read. After
 * that a packet skipped, repeated or built out of order breaks its direction until Reset. The
 * server's first packet also changes the unit into which later sends are cut. UDP datagrams stand
 * alone: each derives its padding and RC4 key from random bytes it carries.
 */
#include "plugins/protocol_auth_chain_a.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "plugins/plugin_buffer.h"

namespace {
// Two masked length bytes and two hash bytes; the padding can be empty.
constexpr int kChainOverhead = 4;
// 4 random bytes, 8 hash bytes, the masked user id (4), the encrypted block (16) and 4 HMAC bytes.
constexpr int kFirstHeaderLength = 36;
constexpr int kMaxTcpPadding = 1020;  // v mod 1021
constexpr char kSalt[] = "auth_chain_a";

uint64_t LittleEndian64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
}  // namespace

// ---- ChainGenerator ----

uint64_t ChainGenerator::Next() {
  uint64_t x = s0;
  uint64_t y = s1;
  s0 = y;
  x ^= x << 23;
  s1 = x ^ y ^ (x >> 17) ^ (y >> 26);
  return s1 + y;
}

void ChainGenerator::SeedWithLength(const uint8_t hash[16], int length) {
  uint8_t bytes[16];
  std::memcpy(bytes, hash, 16);
  // A length of 300 (0x012C) puts 2C 01 in front, so payloads of different length after the same
  // hash lead to different draws.
  bytes[0] = static_cast<uint8_t>(length);
  bytes[1] = static_cast<uint8_t>(length >> 8);
  s0 = LittleEndian64(bytes);
  s1 = LittleEndian64(bytes + 8);
  for (int i = 0; i < 4; ++i) Next();
}

void ChainGenerator::Seed(const uint8_t hash[16]) {
  s0 = LittleEndian64(hash);
  s1 = LittleEndian64(hash + 8);
}

int ChainGenerator::PaddingLength(int length, const uint8_t hash[16]) {
  // Returns without seeding, so the generator keeps its old state. That does no harm because
  // callers draw no position when the padding is 0.
  if (length > 1440) return 0;
  SeedWithLength(hash, length);
  uint64_t v = Next();
  // The range shrinks as the payload grows: 1000 bytes get 0 to 126 bytes of padding, 1400 bytes 0
  // to 30.
  if (length > 1300) return static_cast<int>(v % 31);
  if (length > 900) return static_cast<int>(v % 127);
  if (length > 400) return static_cast<int>(v % 521);
  return static_cast<int>(v % 1021);
}

int ChainGenerator::PayloadPosition(int padding) {
  uint64_t v = Next();
  // `padding` must be above 0, or this divides by zero. The result is at most padding - 1, so at
  // least one padding byte follows the payload.
  return static_cast<int>((v % 8589934609ULL) % static_cast<uint64_t>(padding));
}

int ChainGenerator::UdpPaddingLength(const uint8_t hash[16]) {
  Seed(hash);
  return static_cast<int>(Next() % 127);
}

// ---- CProtocolAuthChainA ----

CProtocolAuthChainA::CProtocolAuthChainA(const std::string& name, const std::string& parameter)
    : CProtocolAuth(name, parameter) {
  CProtocolAuthChainA::Reset(nullptr, 0, nullptr, 0);
}

void CProtocolAuthChainA::Reset(const uint8_t* iv, int ivLength, const uint8_t* key, int keyLength) {
  CProtocolAuth::Reset(iv, ivLength, key, keyLength);
  // Set after the base reset and on every Reset, so the object has the protocol's overhead
  // whenever it is reused.
  overhead_ = kChainOverhead;
  ResetChainState();
}

void CProtocolAuthChainA::ResetChainState() {
  std::memset(lastClientHash_, 0, sizeof lastClientHash_);
  std::memset(lastServerHash_, 0, sizeof lastServerHash_);
  std::memset(userKey_, 0, sizeof userKey_);
  userKeyLength_ = 0;
  std::memset(userId_, 0, sizeof userId_);
  std::memset(maskedUserId_, 0, sizeof maskedUserId_);
  sendCounter_ = 1;
  receiveCounter_ = 1;
  clientGenerator_ = ChainGenerator{};
  serverGenerator_ = ChainGenerator{};
  clientRc4_.Clear();
  serverRc4_.Clear();
  std::memset(rc4Key_, 0, sizeof rc4Key_);
}

void CProtocolAuthChainA::PrepareUserKey() {
  if (userKeyLength_ > 0) return;
  size_t colon = parameter_.find(':');
  if (!parameter_.empty() && colon != std::string::npos) {
    std::string idText = parameter_.substr(0, colon);
    std::string keyText = parameter_.substr(colon + 1);
    PutLittleEndian32(userId_, static_cast<uint32_t>(std::strtol(idText.c_str(), nullptr, 10)));
    // The user key field holds 32 bytes; a longer key text is cut there.
    userKeyLength_ = static_cast<int>(std::min(keyText.size(), sizeof userKey_));
    // The key text is used as it is, without hashing.
    std::memcpy(userKey_, keyText.data(), static_cast<size_t>(userKeyLength_));
  }
  // Also taken for an empty key text: "7:" drops the parsed id 7 for a random one and uses the
  // cipher key, which must fit the 32 bytes of userKey_.
  if (userKeyLength_ == 0) {
    RandomBytes(4, userId_);
    std::memcpy(userKey_, serverInfo_.key, static_cast<size_t>(serverInfo_.keyLength));
    userKeyLength_ = serverInfo_.keyLength;
  }
}

void CProtocolAuthChainA::KeyRc4Streams(const uint8_t hash[16]) {
  // DeriveKey("rc4", text) gives MD5(text) as its first 16 bytes; computed here directly
  // so that these one-off keys stay out of the cipher's process-wide key cache.
  std::string text = Base64Encode(userKey_, static_cast<size_t>(userKeyLength_)) + Base64Encode(hash, 16);
  // Needs the user key to be prepared already, as its Base64 text is the first half of the input.
  Md5(reinterpret_cast<const uint8_t*>(text.data()), text.size(), rc4Key_);
  // Both directions start from the same key but keep separate positions in their keystreams.
  clientRc4_.SetKey(rc4Key_, 16);
  serverRc4_.SetKey(rc4Key_, 16);
}

void CProtocolAuthChainA::CounterHash(uint32_t counter, const uint8_t* data, size_t length, uint8_t out[16]) const {
  uint8_t key[36];
  std::memcpy(key, userKey_, static_cast<size_t>(userKeyLength_));
  PutLittleEndian32(key + userKeyLength_, counter);
  HmacMd5(key, static_cast<size_t>(userKeyLength_) + 4, data, length, out);
}

int CProtocolAuthChainA::BuildDataPacket(const uint8_t* payload, int length, uint8_t* out) {
  // Seeds the generator from the previous hash; the position must be drawn next from that same
  // state, as the reader does it in this order too.
  int padding = clientGenerator_.PaddingLength(length, lastClientHash_);
  int position = (length > 0 && padding > 0) ? clientGenerator_.PayloadPosition(padding) : 0;
  // The mask comes from the previous packet's hash, so this has to happen before CounterHash
  // overwrites it below.
  out[0] = static_cast<uint8_t>(length) ^ lastClientHash_[14];
  out[1] = static_cast<uint8_t>(length >> 8) ^ lastClientHash_[15];
  uint8_t* body = out + 2;
  RandomBytes(position, body);
  if (length > 0) {
    std::memcpy(body + position, payload, static_cast<size_t>(length));
    // The keystream runs on from packet to packet, so packets must be built in the order they are
    // sent. Padding is not encrypted and does not advance it.
    clientRc4_.Process(body + position, static_cast<size_t>(length));
  }
  RandomBytes(padding - position, body + position + length);
  int hashed = 2 + padding + length;
  uint32_t counter = sendCounter_++;
  // Replaces the chain hash with this packet's HMAC. Two bytes of it are sent, and all 16 steer
  // the next packet. With 100 payload and 50 padding bytes, 152 bytes are hashed and 154 returned.
  CounterHash(counter, out, static_cast<size_t>(hashed), lastClientHash_);
  std::memcpy(out + hashed, lastClientHash_, 2);
  return hashed + 2;
}

int CProtocolAuthChainA::BuildFirstPacket(const uint8_t* payload, int length, uint8_t* out) {
  CAuthData* auth = AuthData();
  uint32_t connectionId = auth->NextConnectionId();
  auth->RegenerateIfExhausted();

  uint8_t block[16];
  PutLittleEndian32(block, PluginTimeNow());
  auth->CopyClientId(block + 4);
  PutLittleEndian32(block + 8, connectionId);
  PutLittleEndian16(block + 12, serverInfo_.overhead);
  PutLittleEndian16(block + 14, 0);

  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(RandomBelow(255));
  uint8_t macKey[64];
  std::memcpy(macKey, serverInfo_.iv, static_cast<size_t>(serverInfo_.ivLength));
  std::memcpy(macKey + serverInfo_.ivLength, serverInfo_.key, static_cast<size_t>(serverInfo_.keyLength));
  // This hash starts the client chain. Bytes 0 to 7 go into the packet; bytes 8 to 11 mask the
  // user id, and 14 and 15 the first length.
  HmacMd5(macKey, static_cast<size_t>(serverInfo_.ivLength + serverInfo_.keyLength), out, 4, lastClientHash_);
  std::memcpy(out + 4, lastClientHash_, 8);

  PrepareUserKey();
  for (int i = 0; i < 4; ++i) maskedUserId_[i] = userId_[i] ^ lastClientHash_[8 + i];
  std::string aesKeyText = Base64Encode(userKey_, static_cast<size_t>(userKeyLength_)) + kSalt;
  uint8_t aesKey[16];
  Md5(reinterpret_cast<const uint8_t*>(aesKeyText.data()), aesKeyText.size(), aesKey);
  std::memcpy(out + 12, maskedUserId_, 4);
  Aes128EncryptBlock(aesKey, block, out + 16);
  // Covers the masked id and the encrypted block. The full result starts the server chain, from
  // which ReadPacket unmasks the first length it receives.
  HmacMd5(userKey_, static_cast<size_t>(userKeyLength_), out + 12, 20, lastServerHash_);
  std::memcpy(out + 32, lastServerHash_, 4);

  // Must run before BuildDataPacket, which replaces the hash the RC4 key is derived from.
  KeyRc4Streams(lastClientHash_);
  // The first payload travels as an ordinary data packet behind the header and takes counter 1.
  return kFirstHeaderLength + BuildDataPacket(payload, length, out + kFirstHeaderLength);
}

bool CProtocolAuthChainA::ClientPreEncrypt(uint8_t** buffer, int length, int* outLength) {
  if (length < 0) length = 0;
  int unit = static_cast<int>(serverInfo_.tcpMss) - static_cast<int>(serverInfo_.overhead);
  // A unit of 0 would divide by zero below and keep the send loop from advancing; the subtraction
  // is signed so that a small MSS ends up here.
  if (unit < 1) unit = 1;
  int first = (length > 0 && !headerSent_) ? std::min(length, kMaxFirstPayload) : 0;
  int rest = length - first;
  // A room of 2L + 4096 is enough for the usual MSS of 1452; a small MSS from the
  // server means more padded packets, so the room is the worst case.
  size_t packets = static_cast<size_t>((rest + unit - 1) / unit);
  // Each packet is counted with full padding: a first payload of 1200 needs up to 36 + 1200 + 1020
  // + 4 = 2260 bytes.
  size_t worst = (first > 0 ? kFirstHeaderLength + first + kMaxTcpPadding + 4 : 0) +
                 packets * static_cast<size_t>(unit + kMaxTcpPadding + 4);
  uint8_t* out = sendOutput_.Take(std::max(2 * static_cast<size_t>(length) + 4096, worst));
  if (!out) return false;
  const uint8_t* in = *buffer;
  int produced = 0;
  int offset = 0;
  if (first > 0) {
    produced += BuildFirstPacket(in, first, out);
    headerSent_ = true;
    offset = first;
  }
  while (length - offset > unit) {
    produced += BuildDataPacket(in + offset, unit, out + produced);
    offset += unit;
  }
  if (length - offset > 0) produced += BuildDataPacket(in + offset, length - offset, out + produced);
  sendOutput_.Replace(buffer, out);
  *outLength = produced;
  return true;
}

CProtocolAuth::PacketRead CProtocolAuthChainA::ReadPacket(const uint8_t* packet, size_t available, uint8_t* out) {
  const PacketRead fail{Received::kFail};
  int payload = (packet[0] ^ lastServerHash_[14]) + 256 * (packet[1] ^ lastServerHash_[15]);
  // Seeding from the stored hash makes this repeatable: an incomplete packet read again gives the
  // same padding.
  int padding = serverGenerator_.PaddingLength(payload, lastServerHash_);
  // The length is not authenticated until the whole packet is here, so this limit, checked before
  // waiting, keeps the awaited packet to 4099 bytes at most.
  if (padding + payload >= kMaxServerPacketBody) return fail;
  size_t total = static_cast<size_t>(padding + payload + 4);
  if (available < total) return {};
  uint8_t mac[16];
  // The hash goes into a local, because the stored one is still needed if the packet turns out
  // bad.
  CounterHash(receiveCounter_, packet, total - 2, mac);
  if (std::memcmp(mac, packet + total - 2, 2) != 0) return fail;
  int position = (payload > 0 && padding > 0) ? serverGenerator_.PayloadPosition(padding) : 0;
  std::memmove(out, packet + 2 + position, static_cast<size_t>(payload));
  // Decrypts after the move, and just once per packet, since it advances the keystream; that is
  // why it waits for the hash check.
  serverRc4_.Process(out, static_cast<size_t>(payload));
  int delivered = payload;
  if (receiveCounter_ == 1) {
    // The server's first packet starts with its TCP MSS, which sets the packet unit. An
    // MSS that leaves no room beside the overhead would make every packet unit empty.
    uint32_t mss = payload >= 2 ? GetLittleEndian16(out) : 0;
    if (payload < 2 || mss <= serverInfo_.overhead) return fail;
    serverInfo_.tcpMss = static_cast<uint16_t>(mss);
    // Removes the MSS from what is passed on: a first payload of 102 bytes delivers 100.
    std::memmove(out, out + 2, static_cast<size_t>(payload - 2));
    delivered -= 2;
  }
  ++receiveCounter_;
  // Counter and chain move together, after the last check, and set up the reading of the next
  // packet.
  std::memcpy(lastServerHash_, mac, 16);
  return {Received::kData, total, static_cast<size_t>(delivered)};
}

bool CProtocolAuthChainA::ClientUdpPreEncrypt(uint8_t** buffer, int length, int* outLength) {
  if (length < 0) length = 0;
  PrepareUserKey();
  uint8_t random3[3];
  for (uint8_t& b : random3) b = static_cast<uint8_t>(RandomBelow(255));
  uint8_t hash[16];
  HmacMd5(serverInfo_.key, static_cast<size_t>(serverInfo_.keyLength), random3, 3, hash);
  int padding = clientGenerator_.UdpPaddingLength(hash);
  // Fresh keys for each datagram let the receiver decrypt it without having seen the others.
  KeyRc4Streams(hash);
  uint8_t* out = NewPluginBuffer(static_cast<size_t>(length) + 1024);
  if (!out) return false;
  if (length > 0) {
    std::memcpy(out, *buffer, static_cast<size_t>(length));
    clientRc4_.Process(out, static_cast<size_t>(length));
  }
  // The tail is padding, 3 random bytes, the masked user id and 1 HMAC byte. With at most 126
  // bytes of padding it fits the 1024 spare bytes.
  uint8_t* p = out + length;
  RandomBytes(padding, p);
  p += padding;
  std::memcpy(p, random3, 3);
  for (int i = 0; i < 4; ++i) p[3 + i] = userId_[i] ^ hash[i];
  int total = length + padding + 8;
  uint8_t mac[16];
  // Covers all but the last byte, so padding and masked id must be in place by now.
  HmacMd5(userKey_, static_cast<size_t>(userKeyLength_), out, static_cast<size_t>(total - 1), mac);
  out[total - 1] = mac[0];
  ReplacePluginBuffer(buffer, out);
  *outLength = total;
  return true;
}

Received CProtocolAuthChainA::ClientUdpPostDecrypt(uint8_t** buffer, int length, int* outLength) {
  *outLength = 0;
  if (length <= 8) return Received::kFail;
  uint8_t* data = *buffer;
  uint8_t mac[16];
  // The user key is not prepared here; it is the one set up by an earlier send.
  HmacMd5(userKey_, static_cast<size_t>(userKeyLength_), data, static_cast<size_t>(length - 1), mac);
  if (mac[0] != data[length - 1]) return Received::kFail;
  uint8_t hash[16];
  // The 7 bytes before the closing HMAC byte take the place of the sender's random bytes as hash
  // input, giving the padding length and the RC4 key.
  HmacMd5(serverInfo_.key, static_cast<size_t>(serverInfo_.keyLength), data + length - 8, 7, hash);
  int padding = serverGenerator_.UdpPaddingLength(hash);
  // A datagram of 200 bytes with 60 of padding holds 132 payload bytes.
  int payload = length - padding - 8;
  if (payload < 0) return Received::kFail;  // padding longer than the datagram: malformed
  KeyRc4Streams(hash);
  serverRc4_.Process(data, static_cast<size_t>(payload));
  *outLength = payload;
  return ReceivedOutcome(true, payload);
}
