/*
 * Wraps outgoing bytes in padded packets and unwraps the server's. The first non-empty send puts
 * the leading header in a packet with time, client id, connection id and an HMAC; whatever follows
 * goes into data packets protected by CRC32 and Adler-32 checksums. Data packets carry no counter
 * or chained state, so each can be checked by itself.
 */
#include "plugins/protocol_auth_sha1_v4.h"

#include <algorithm>
#include <cstring>

#include "plugins/plugin_buffer.h"
#include "plugins/plugin_shared.h"

namespace {
constexpr char kSalt[] = "auth_sha1_v4";
// The first packet ends with half of the 20-byte HMAC-SHA1.
constexpr int kHmacBytes = 10;
}  // namespace

int CProtocol_auth_sha1_v4::BuildFirstPacket(const uint8_t* header, int headerLength, uint8_t* out) {
  int padding = static_cast<int>(headerLength <= 400 ? RandomBelow(1024) + 1 : RandomBelow(128) + 1);
  // The 28 fixed bytes are length (2), CRC (4), time and ids (12) and HMAC (10): a 7-byte header
  // with 100 of padding makes 135.
  int total = padding + headerLength + 28;
  PutBigEndian16(out, static_cast<uint32_t>(total));

  // The salt counts without its terminating zero; the last 32 bytes are the most the cipher key
  // may take.
  uint8_t crcInput[2 + sizeof kSalt - 1 + 32];
  size_t crcLength = 0;
  std::memcpy(crcInput, out, 2);
  crcLength += 2;
  std::memcpy(crcInput + crcLength, kSalt, sizeof kSalt - 1);
  crcLength += sizeof kSalt - 1;
  std::memcpy(crcInput + crcLength, serverInfo_.key, static_cast<size_t>(serverInfo_.keyLength));
  crcLength += static_cast<size_t>(serverInfo_.keyLength);
  // The CRC input includes salt and cipher key, though these are not sent in the packet.
  PutLittleEndian32(out + 2, Crc32(crcInput, crcLength));

  RandomBytes(padding, out + 6);
  // Written over the random fill, so the padding is never less than 1 byte.
  PutPaddingMarker(out + 6, static_cast<uint32_t>(padding));

  CAuthData* auth = AuthData();
  uint32_t connectionId = auth->NextConnectionId();
  auth->RegenerateIfExhausted();
  uint8_t* p = out + 6 + padding;
  PutLittleEndian32(p, PluginTimeNow());
  auth->CopyClientId(p + 4);
  PutLittleEndian32(p + 8, connectionId);
  std::memcpy(p + 12, header, static_cast<size_t>(headerLength));

  uint8_t macKey[64];
  std::memcpy(macKey, serverInfo_.iv, static_cast<size_t>(serverInfo_.ivLength));
  std::memcpy(macKey + serverInfo_.ivLength, serverInfo_.key, static_cast<size_t>(serverInfo_.keyLength));
  uint8_t mac[20];
  // Covers everything before the HMAC, so it has to follow all other writes.
  HmacSha1(macKey, static_cast<size_t>(serverInfo_.ivLength + serverInfo_.keyLength), out,
           static_cast<size_t>(total - kHmacBytes), mac);
  std::memcpy(out + total - kHmacBytes, mac, kHmacBytes);
  return total;
}

int CProtocol_auth_sha1_v4::BuildDataPacket(const uint8_t* payload, int length, uint8_t* out) {
  int padding;
  // Payloads above 1300 bytes get just the marker byte; up to 400 get 1 to 512 bytes of padding,
  // those between 1 to 256.
  if (length > 1300) {
    padding = 1;
  } else {
    padding = static_cast<int>(length <= 400 ? RandomBelow(512) + 1 : RandomBelow(256) + 1);
  }
  int total = padding + length + 8;
  PutBigEndian16(out, static_cast<uint32_t>(total));
  // Low half of the CRC over the two length bytes, which lets the length be checked before the
  // rest arrives.
  PutLittleEndian16(out + 2, Crc32(out, 2) & 0xFFFF);
  std::memset(out + 4, 0, static_cast<size_t>(padding));
  PutPaddingMarker(out + 4, static_cast<uint32_t>(padding));
  std::memcpy(out + 4 + padding, payload, static_cast<size_t>(length));
  PutLittleEndian32(out + total - 4, Adler32(out, static_cast<size_t>(total - 4)));
  return total;
}

bool CProtocol_auth_sha1_v4::ClientPreEncrypt(uint8_t** buffer, int length, int* outLength) {
  if (length < 0) length = 0;
  uint8_t* out = NewPluginBuffer(2 * static_cast<size_t>(length) + 4096);
  if (!out) return false;
  const uint8_t* in = *buffer;
  int produced = 0;
  int offset = 0;
  if (length > 0 && !headerSent_) {
    // Capped at the bytes at hand, so a header size beyond the input cannot cause reading past it.
    int headerLength = std::min(HeadSize(in, length), length);
    produced += BuildFirstPacket(in, headerLength, out);
    headerSent_ = true;
    offset = headerLength;
  }
  while (length - offset > kMaxPayloadPerPacket) {
    produced += BuildDataPacket(in + offset, kMaxPayloadPerPacket, out + produced);
    offset += kMaxPayloadPerPacket;
  }
  if (length - offset > 0) produced += BuildDataPacket(in + offset, length - offset, out + produced);
  ReplacePluginBuffer(buffer, out);
  *outLength = produced;
  return true;
}

CProtocolAuth::PacketRead CProtocol_auth_sha1_v4::ReadPacket(const uint8_t* packet, size_t available, uint8_t* out) {
  const PacketRead fail{Received::kFail};
  if ((Crc32(packet, 2) & 0xFFFF) != GetLittleEndian16(packet + 2)) return fail;
  uint32_t total = GetBigEndian16(packet);
  if (total > kMaxPacketLength || total < kMinPacketLength) return fail;
  // Nothing has been changed so far, so the packet is simply checked from the start when more
  // bytes come.
  if (available < total) return {};
  if (Adler32(packet, total - 4) != GetLittleEndian32(packet + total - 4)) return fail;
  uint32_t padding = GetPaddingMarker(packet + 4);
  // A padding length that reaches past the checksum is a malformed packet; reading it
  // would run outside the packet.
  if (4 + padding > total - 4) return fail;
  // A packet of 128 bytes with 20 of padding holds 100 payload bytes.
  size_t payload = total - 4 - (4 + padding);
  std::memmove(out, packet + 4 + padding, payload);
  return {Received::kData, total, payload};
}
