/*
 * The builders return packets as they look once the stream cipher is off, ready for RunCall with
 * PostDecrypt. MakePlugin gives a plug-in the same FixedKey and FixedIV that the signing side
 * uses, so the MACs agree. RunCall carries one input through a fresh engine buffer and hands back
 * the output bytes. Plug-ins and ChainServer keep state between calls, so packets must be built
 * and fed in wire order.
 */
#pragma once
// Shared by the plug-in fuzz targets: plug-ins set up as the relay does with a fixed key
// and IV, the relay's calls on engine buffers, and builders of valid server packets so
// that the fuzzer reaches the states behind the HMAC checks (it picks payloads, splits
// and single-byte corruptions; the builders sign).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/engine_alloc.h"
#include "plugins/obfs.h"
#include "plugins/plugin_shared.h"
#include "plugins/protocol_auth_chain_a.h"

namespace plugin_fuzz {

using Bytes = std::vector<uint8_t>;

// abort() works whether or not NDEBUG is set, and libFuzzer keeps the input that led to it as a
// crash.
inline void Check(bool condition) {
  if (!condition) std::abort();
}

inline const uint8_t* FixedKey() {
  static const uint8_t key[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                  17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
  return key;
}
inline const uint8_t* FixedIV() {
  static const uint8_t iv[16] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
                                 0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf};
  return iv;
}

inline std::unique_ptr<CObfs> MakePlugin(const char* name, const std::string& parameter, uint16_t overhead) {
  auto plugin = CreatePlugin(name, parameter);
  Check(plugin != nullptr);
  PluginServerInfo info;
  info.host = "fuzz.example.com";
  info.port = 443;
  info.parameter = parameter;
  info.sharedData = plugin->GetSharedData();
  std::memcpy(info.iv, FixedIV(), 16);
  info.ivLength = 16;
  std::memcpy(info.key, FixedKey(), 32);
  info.keyLength = 32;
  info.tcpMss = 1452;
  // Seven bytes is an IPv4 address header: one type byte, four address bytes and two port bytes,
  // as the protocol target sends first.
  info.headLength = 7;
  info.overhead = overhead;
  info.bufferSize = 65507;
  plugin->SetServerInfo(info);
  return plugin;
}

enum class Call { Encode, Decode, PreEncrypt, PostDecrypt, UdpPostDecrypt };

// One relay call on an engine buffer holding `input`; returns the valid output bytes.
inline Bytes RunCall(CObfs& plugin, Call call, const Bytes& input, bool* ok = nullptr, int* sendBack = nullptr) {
  constexpr int kRelayCapacity = 65507;
  int length = static_cast<int>(input.size());
  // Decode gets at least the bufferSize announced in MakePlugin, and more for a longer read: 70000
  // input bytes give 70000. The other calls get 100 spare bytes, and the buffer goes in by address
  // so that a plug-in can replace it.
  int capacity = call == Call::Decode ? std::max(kRelayCapacity, length) : length + 100;
  auto* buffer = static_cast<uint8_t*>(EngineAlloc(static_cast<size_t>(capacity)));
  if (length > 0) std::memcpy(buffer, input.data(), input.size());
  // Starting at -1 makes a call that never sets its out length fail a check below, even when it
  // reports failure.
  int outLength = -1, back = 0;
  bool result = false;
  // The receive steps' outcome must agree with the length they report.
  auto received = [&](Received step) {
    Check(step == Received::kData ? outLength > 0 : outLength == 0);
    return step != Received::kFail;
  };
  switch (call) {
    case Call::Encode:
      result = plugin.ClientEncode(&buffer, length, capacity, &outLength);
      break;
    case Call::Decode:
      result = received(plugin.ClientDecode(&buffer, length, capacity, &outLength, &back));
      break;
    case Call::PreEncrypt:
      result = plugin.ClientPreEncrypt(&buffer, length, &outLength);
      break;
    case Call::PostDecrypt:
      result = received(plugin.ClientPostDecrypt(&buffer, length, &outLength));
      break;
    case Call::UdpPostDecrypt:
      result = received(plugin.ClientUdpPostDecrypt(&buffer, length, &outLength));
      break;
  }
  Check(outLength >= 0);
  // The pointer is read again here because the call may have swapped the buffer. Bytes are copied
  // after a failed call too, so callers look at ok before using them.
  Bytes out(buffer, buffer + outLength);
  EngineFree(buffer);
  if (ok) *ok = result;
  if (sendBack) *sendBack = back;
  return out;
}

// Keeps only the low bytes of v, lowest first: 300 (0x012C) in two bytes becomes 2C 01. At most
// four bytes may be asked for, since a shift by 32 is undefined.
inline void PutLE(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// auth_sha1_v4 server data packet.
inline Bytes Sha1V4Packet(const Bytes& payload, uint32_t padding) {
  // The 8 is two length bytes, two CRC bytes and the four-byte Adler-32. Padding counts its own
  // length field, so it is at least 1. With padding 1 and 3 payload bytes the total is 12, the
  // payload starts at offset 5 and the checksum at 8.
  uint32_t total = padding + static_cast<uint32_t>(payload.size()) + 8;
  Bytes p(total, 0);
  p[0] = static_cast<uint8_t>(total >> 8);
  p[1] = static_cast<uint8_t>(total);
  PutLE(p.data() + 2, Crc32(p.data(), 2), 2);
  if (padding < 128) {
    p[4] = static_cast<uint8_t>(padding);
  } else {
    // The long form needs three bytes, which padding of 128 or more has room for. It is big-endian
    // here: 300 is written FF 01 2C.
    p[4] = 0xFF;
    p[5] = static_cast<uint8_t>(padding >> 8);
    p[6] = static_cast<uint8_t>(padding);
  }
  if (!payload.empty()) std::memcpy(p.data() + 4 + padding, payload.data(), payload.size());
  PutLE(p.data() + total - 4, Adler32(p.data(), total - 4), 4);
  return p;
}

// auth_aes128 server data packet under user key ‖ counter.
inline Bytes Aes128Packet(bool sha1, const Bytes& userKey, uint32_t counter, const Bytes& payload, uint32_t padding) {
  uint32_t total = padding + static_cast<uint32_t>(payload.size()) + 8;
  Bytes p(total, 0x11);
  PutLE(p.data(), total, 2);
  // Both MACs use this key. The counter is part of it, so the caller must raise it by one per
  // packet or the receiver's check fails.
  Bytes key = userKey;
  key.resize(key.size() + 4);
  PutLE(key.data() + key.size() - 4, counter, 4);
  uint8_t mac[20];
  auto hmac = sha1 ? HmacSha1 : HmacMd5;
  hmac(key.data(), key.size(), p.data(), 2, mac);
  std::memcpy(p.data() + 2, mac, 2);
  if (padding < 128) {
    p[4] = static_cast<uint8_t>(padding);
  } else {
    p[4] = 0xFF;
    // Little-endian, unlike auth_sha1_v4: 300 is written FF 2C 01.
    PutLE(p.data() + 5, padding, 2);
  }
  if (!payload.empty()) std::memcpy(p.data() + 4 + padding, payload.data(), payload.size());
  hmac(key.data(), key.size(), p.data(), total - 4, mac);
  std::memcpy(p.data() + total - 4, mac, 4);
  return p;
}

// The server's side of auth_chain_a, after the client's first packet.
struct ChainServer {
  Bytes userKey;
  // Holds the MAC of the previous packet, or after Start one taken from the client's block. It
  // masks the next length and feeds the padding choice, so a packet skipped or built twice breaks
  // the chain.
  uint8_t hash[16] = {};
  uint32_t counter = 1;
  ChainGenerator generator;
  Rc4Stream rc4;

  // Reads the client's 36-byte block (user key known to the harness).
  void Start(const uint8_t* first, const Bytes& key) {
    userKey = key;
    uint8_t ivKey[48];
    std::memcpy(ivKey, FixedIV(), 16);
    std::memcpy(ivKey + 16, FixedKey(), 32);
    uint8_t clientHash[16];
    HmacMd5(ivKey, sizeof ivKey, first, 4, clientHash);
    HmacMd5(userKey.data(), userKey.size(), first + 12, 20, hash);
    // The RC4 key is the MD5 of two Base64 texts joined, user key first and then the full 16-byte
    // MAC of the client's first four bytes.
    std::string text = Base64Encode(userKey.data(), userKey.size()) + Base64Encode(clientHash, 16);
    uint8_t rc4Key[16];
    Md5(reinterpret_cast<const uint8_t*>(text.data()), text.size(), rc4Key);
    rc4.SetKey(rc4Key, 16);
  }

  Bytes Packet(Bytes payload) {
    int length = static_cast<int>(payload.size());
    int padding = generator.PaddingLength(length, hash);
    // PayloadPosition is given no hash, so it runs on the same generator after PaddingLength.
    // Without payload or padding there is nothing to place, and it is not called.
    int position = (length > 0 && padding > 0) ? generator.PayloadPosition(padding) : 0;
    // Only the payload is encrypted, so padding uses up no keystream. The payload is a by-value
    // copy because this works in place.
    rc4.Process(payload.data(), payload.size());
    // This must come before the HMAC below overwrites hash. A length of 1448 (0x05A8) is sent as
    // A8 ^ hash[14], then 05 ^ hash[15].
    Bytes p = {static_cast<uint8_t>(length ^ hash[14]), static_cast<uint8_t>((length >> 8) ^ hash[15])};
    Bytes body(static_cast<size_t>(padding), 0x77);
    body.insert(body.begin() + position, payload.begin(), payload.end());
    p.insert(p.end(), body.begin(), body.end());
    Bytes key = userKey;
    key.resize(key.size() + 4);
    PutLE(key.data() + key.size() - 4, counter++, 4);
    HmacMd5(key.data(), key.size(), p.data(), p.size(), hash);
    p.insert(p.end(), hash, hash + 2);
    return p;
  }
};

}  // namespace plugin_fuzz
