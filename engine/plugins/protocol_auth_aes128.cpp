/*
 * Frames outgoing bytes into padded packets with HMACs and unwraps the server's, with MD5 or SHA-1
 * chosen by name. The first non-empty TCP send opens with the authentication packet and the rest
 * follows as data packets; incoming packets come one at a time through ReadPacket. Send and
 * receive counters advance separately and enter the packet keys, so packets must be built and read
 * in stream order. The user key and id are made once, by the first packet or a UDP send, and the
 * data packets of both directions depend on them until Reset.
 */
#include "plugins/protocol_auth_aes128.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "plugins/plugin_buffer.h"
#include "plugins/plugin_shared.h"

namespace {
// Smallest growth of a data packet: 2 length bytes, 2 + 4 HMAC bytes and at least one byte of
// padding.
constexpr int kAuthOverhead = 9;
constexpr int kFirstHeaderLength = 31;  // random byte, 6 HMAC bytes, user id, block, 4 HMAC bytes

// These wrappers give both hash families the same signatures, so that the constructor can store
// either one in hash_ and keyedHash_.
void Md5Hash(const uint8_t* data, size_t length, uint8_t* out) { Md5(data, length, out); }
void Sha1Hash(const uint8_t* data, size_t length, uint8_t* out) { Sha1(data, length, out); }
void HmacMd5Hash(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t length, uint8_t* out) {
  HmacMd5(key, keyLength, data, length, out);
}
void HmacSha1Hash(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t length, uint8_t* out) {
  HmacSha1(key, keyLength, data, length, out);
}

// The padding marker of this protocol: one byte below 128, else 0xFF and the length
// little-endian (integers are little-endian).
void PutMarker(uint8_t* p, uint32_t padding) {
  // The padding length counts the marker itself: 127 is written as 7F, 128 as FF 80 00. One-byte
  // lengths stay below 128, so 0xFF cannot be mistaken for one.
  if (padding < 128) {
    p[0] = static_cast<uint8_t>(padding);
  } else {
    p[0] = 0xFF;
    PutLittleEndian16(p + 1, padding);
  }
}
}  // namespace

CProtocol_auth_aes128_md5::CProtocol_auth_aes128_md5(const std::string& name, const std::string& parameter)
    : CProtocolAuth(name, parameter) {
  // The comparison ignores case, and a name other than the SHA-1 one selects MD5.
  bool sha1 = strcasecmp(name.c_str(), "auth_aes128_sha1") == 0;
  hash_ = sha1 ? Sha1Hash : Md5Hash;
  keyedHash_ = sha1 ? HmacSha1Hash : HmacMd5Hash;
  hashLength_ = sha1 ? 20 : 16;
  packetHmac_ = std::make_unique<CHmac>(sha1 ? CHmac::Hash::kSha1 : CHmac::Hash::kMd5);
  CProtocol_auth_aes128_md5::Reset(nullptr, 0, nullptr, 0);
  overhead_ = kAuthOverhead;  // Reset zeroes it; a new object has the protocol's overhead
}

void CProtocol_auth_aes128_md5::Reset(const uint8_t* iv, int ivLength, const uint8_t* key, int keyLength) {
  CProtocolAuth::Reset(iv, ivLength, key, keyLength);
  ResetAes128State();
}

void CProtocol_auth_aes128_md5::ResetAes128State() {
  std::memset(userKey_, 0, sizeof userKey_);
  // A zero length marks the user key as not prepared, so the next PrepareUserKey derives key and
  // id again.
  userKeyLength_ = 0;
  std::memset(userId_, 0, sizeof userId_);
  receiveCounter_ = 1;
  sendCounter_ = 1;
}

void CProtocol_auth_aes128_md5::PrepareUserKey() {
  // Runs once per Reset: without a parameter the id is random, and a second draw would change it
  // in mid-connection.
  if (userKeyLength_ > 0) return;
  size_t colon = parameter_.find(':');
  if (!parameter_.empty() && colon != std::string::npos) {
    std::string idText = parameter_.substr(0, colon);
    std::string keyText = parameter_.substr(colon + 1);
    // "1024:abc" gives the id bytes 00 04 00 00; text that does not start with a number gives 0.
    PutLittleEndian32(userId_, static_cast<uint32_t>(std::strtol(idText.c_str(), nullptr, 10)));
    // The key text is hashed, so even an empty text after the colon yields a full digest and the
    // fallback below is not taken.
    hash_(reinterpret_cast<const uint8_t*>(keyText.data()), keyText.size(), userKey_);
    userKeyLength_ = hashLength_;
  }
  if (userKeyLength_ == 0) {
    RandomBytes(4, userId_);
    // The copy requires a cipher key of at most 32 bytes, the size of userKey_.
    std::memcpy(userKey_, serverInfo_.key, static_cast<size_t>(serverInfo_.keyLength));
    userKeyLength_ = serverInfo_.keyLength;
  }
}

void CProtocol_auth_aes128_md5::KeyedHash(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t length,
                                          uint8_t out[20]) const {
  keyedHash_(key, keyLength, data, length, out);
}

void CProtocol_auth_aes128_md5::KeyForCounter(uint32_t counter) {
  // Room for the longest user key, 32 bytes, plus the 4 counter bytes; a 16-byte MD5 user key
  // makes a 20-byte packet key.
  uint8_t key[36];
  std::memcpy(key, userKey_, static_cast<size_t>(userKeyLength_));
  PutLittleEndian32(key + userKeyLength_, counter);
  packetHmac_->SetKey(key, static_cast<size_t>(userKeyLength_) + 4);
}

int CProtocol_auth_aes128_md5::BuildFirstPacket(const uint8_t* payload, int length, uint8_t* out) {
  uint64_t draw = XorShift128Plus();
  // Payloads up to 400 bytes get 0 to 1023 bytes of padding, longer ones 0 to 511. Zero is allowed
  // because the block carries the padding length and no marker is needed.
  int padding = static_cast<int>(draw & (length <= 400 ? 0x3FF : 0x1FF));
  // The 35 fixed bytes are the 31-byte header and the closing 4-byte HMAC: 100 payload bytes with
  // 50 of padding make 185.
  int total = padding + length + 35;
  PrepareUserKey();
  uint8_t macKey[64];
  std::memcpy(macKey, serverInfo_.iv, static_cast<size_t>(serverInfo_.ivLength));
  std::memcpy(macKey + serverInfo_.ivLength, serverInfo_.key, static_cast<size_t>(serverInfo_.keyLength));
  size_t macKeyLength = static_cast<size_t>(serverInfo_.ivLength + serverInfo_.keyLength);

  RandomBytes(padding, out + kFirstHeaderLength);

  CAuthData* auth = AuthData();
  uint32_t connectionId = auth->NextConnectionId();
  auth->RegenerateIfExhausted();

  uint8_t block[16];
  // Block layout: time at 0, client id at 4, connection id at 8, packet length at 12, padding
  // length at 14. It fills exactly one AES block, so no chaining mode is involved.
  PutLittleEndian32(block, PluginTimeNow());
  auth->CopyClientId(block + 4);
  PutLittleEndian32(block + 8, connectionId);
  PutLittleEndian16(block + 12, static_cast<uint32_t>(total));
  PutLittleEndian16(block + 14, static_cast<uint32_t>(padding));
  // The protocol name is part of the key text, so the same user key gives different AES keys under
  // the two protocol names.
  std::string aesKeyText = Base64Encode(userKey_, static_cast<size_t>(userKeyLength_)) + name_;
  uint8_t aesKey[16];
  Md5(reinterpret_cast<const uint8_t*>(aesKeyText.data()), aesKeyText.size(), aesKey);

  uint8_t* authPart = out + 7;  // user id ‖ encrypted block ‖ 4 HMAC bytes
  std::memcpy(authPart, userId_, 4);
  Aes128EncryptBlock(aesKey, block, authPart + 4);
  uint8_t mac[20];
  // Covers the 4 id bytes and the 16 encrypted ones. The key is IV followed by cipher key, which
  // ties the header to this connection's IV.
  KeyedHash(macKey, macKeyLength, authPart, 20, mac);
  std::memcpy(authPart + 20, mac, 4);

  out[0] = static_cast<uint8_t>(RandomBelow(255));
  KeyedHash(macKey, macKeyLength, out, 1, mac);
  std::memcpy(out + 1, mac, 6);

  std::memcpy(out + kFirstHeaderLength + padding, payload, static_cast<size_t>(length));
  // Must come last, since it covers everything before its own 4 bytes. It is keyed with the user
  // key alone and uses up no counter value, so the first data packet still gets counter 1.
  KeyedHash(userKey_, static_cast<size_t>(userKeyLength_), out, static_cast<size_t>(total - 4), mac);
  std::memcpy(out + total - 4, mac, 4);
  return total;
}

int CProtocol_auth_aes128_md5::BuildDataPacket(const uint8_t* payload, int length, int wholeInput, uint8_t* out) {
  uint32_t random = 0;
  // Random padding is drawn for payloads up to 1300 bytes when the whole send is smaller than the
  // buffer size; otherwise the padding is a single byte. A 1000-byte payload draws 0 to 255, so it
  // gets 1 to 256 bytes.
  if (length <= 1300 && static_cast<uint32_t>(wholeInput) < serverInfo_.bufferSize) {
    uint64_t draw = XorShift128Plus();
    uint64_t mask = length > 1100 ? 0x7F : length > 900 ? 0xFF : length > 400 ? 0x1FF : 0x3FF;
    random = static_cast<uint32_t>(draw & mask);
  }
  // The extra byte guarantees room for the marker.
  int padding = static_cast<int>(random) + 1;
  int total = padding + length + 8;
  uint32_t counter = sendCounter_++;

  PutLittleEndian16(out, static_cast<uint32_t>(total));
  RandomBytes(padding, out + 4);
  std::memcpy(out + 4 + padding, payload, static_cast<size_t>(length));
  uint8_t mac[20];
  KeyForCounter(counter);
  // The length has its own 2-byte HMAC, so a receiver can check it before waiting for the rest of
  // the packet.
  packetHmac_->Compute(out, 2, mac);
  std::memcpy(out + 2, mac, 2);
  // Overwrites the start of the random padding and has to precede the closing HMAC, which covers
  // it.
  PutMarker(out + 4, static_cast<uint32_t>(padding));
  packetHmac_->Compute(out, static_cast<size_t>(total - 4), mac);
  std::memcpy(out + total - 4, mac, 4);
  return total;
}

bool CProtocol_auth_aes128_md5::ClientPreEncrypt(uint8_t** buffer, int length, int* outLength) {
  if (length < 0) length = 0;
  // The doubled length and the 4096 bytes cover the worst padding: a full data packet adds 9
  // bytes, and only the first and last packets can add hundreds.
  uint8_t* out = sendOutput_.Take(2 * static_cast<size_t>(length) + 4096);
  if (!out) return false;
  const uint8_t* in = *buffer;
  int produced = 0;
  int offset = 0;
  // An empty send leaves the header pending, so the first packet goes out with the first real
  // payload.
  if (length > 0 && !headerSent_) {
    int first = std::min(length, kMaxFirstPayload);
    produced += BuildFirstPacket(in, first, out);
    headerSent_ = true;
    offset = first;
  }
  // A first send of 3300 bytes is cut into 1200, 2000 and 100. A remainder of exactly 2000 is left
  // to the line after the loop.
  while (length - offset > kMaxPayloadPerPacket) {
    produced += BuildDataPacket(in + offset, kMaxPayloadPerPacket, length, out + produced);
    offset += kMaxPayloadPerPacket;
  }
  if (length - offset > 0) produced += BuildDataPacket(in + offset, length - offset, length, out + produced);
  sendOutput_.Replace(buffer, out);
  *outLength = produced;
  return true;
}

CProtocolAuth::PacketRead CProtocol_auth_aes128_md5::ReadPacket(const uint8_t* packet, size_t available, uint8_t* out) {
  const PacketRead fail{Received::kFail};
  uint8_t mac[20];
  KeyForCounter(receiveCounter_);
  packetHmac_->Compute(packet, 2, mac);
  if (std::memcmp(mac, packet + 2, 2) != 0) return fail;
  uint32_t total = GetLittleEndian16(packet);
  if (total > kMaxPacketLength || total < kMinPacketLength) return fail;
  // The counter has not moved yet, so the same packet is checked again under the same key once
  // more bytes arrive.
  if (available < total) return {};
  packetHmac_->Compute(packet, total - 4, mac);
  if (std::memcmp(mac, packet + total - 4, 4) != 0) return fail;
  // Advances only after both HMACs match, keeping the key in step with the server's packets.
  ++receiveCounter_;
  uint32_t padding = packet[4] == 0xFF ? GetLittleEndian16(packet + 5) : packet[4];
  // A padding length reaching past the HMAC is malformed; reading it would run outside
  // the packet.
  if (4 + padding > total - 4) return fail;
  // A packet of 2009 bytes with 1 byte of padding holds 2000 payload bytes.
  size_t payload = total - 4 - (4 + padding);
  std::memmove(out, packet + 4 + padding, payload);
  return {Received::kData, total, payload};
}

bool CProtocol_auth_aes128_md5::ClientUdpPreEncrypt(uint8_t** buffer, int length, int* outLength) {
  if (length < 0) length = 0;
  PrepareUserKey();
  uint8_t* out = NewPluginBuffer(static_cast<size_t>(length) + 8);
  if (!out) return false;
  if (length > 0) std::memcpy(out, *buffer, static_cast<size_t>(length));
  std::memcpy(out + length, userId_, 4);
  uint8_t mac[20];
  // Covers payload and user id. The key has no counter in it, since datagrams can be lost or
  // arrive out of order.
  KeyedHash(userKey_, static_cast<size_t>(userKeyLength_), out, static_cast<size_t>(length) + 4, mac);
  std::memcpy(out + length + 4, mac, 4);
  ReplacePluginBuffer(buffer, out);
  *outLength = length + 8;
  return true;
}

Received CProtocol_auth_aes128_md5::ClientUdpPostDecrypt(uint8_t** buffer, int length, int* outLength) {
  *outLength = 0;
  if (length <= 4) return Received::kFail;
  uint8_t mac[20];
  // Replies carry no user id and are keyed with the cipher key, not the user key. The payload
  // stays in place and just loses its last 4 bytes: 104 received become 100.
  KeyedHash(serverInfo_.key, static_cast<size_t>(serverInfo_.keyLength), *buffer, static_cast<size_t>(length - 4), mac);
  if (std::memcmp(mac, *buffer + length - 4, 4) != 0) return Received::kFail;
  *outLength = length - 4;
  return Received::kData;
}
