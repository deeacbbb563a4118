#pragma once
// Helpers for the plug-in tests: hex text, a deterministic random source and clock, and
// calls of the Client* operations on engine buffers built from byte vectors.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_alloc.h"
#include "plugins/obfs.h"
#include "plugins/plugin_shared.h"

namespace plugin_test {

using Bytes = std::vector<uint8_t>;

inline Bytes FromHex(const std::string& hex) {
  Bytes out;
  std::string digits;
  for (char c : hex)
    if (c != ' ' && c != ':') digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string ToHex(const uint8_t* data, size_t length) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}
inline std::string ToHex(const Bytes& data) { return ToHex(data.data(), data.size()); }
inline Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A repeatable random source: bytes of a counter that tests can restart.
inline uint32_t& CounterState() {
  static uint32_t state = 0;
  return state;
}
inline void CounterSource(uint8_t* buffer, size_t length) {
  for (size_t i = 0; i < length; ++i) buffer[i] = static_cast<uint8_t>(CounterState()++ * 7 + 3);
}
inline uint32_t FixedClock() { return 0x5F5E1234; }

// Installs the deterministic seams for one test and removes them afterwards.
struct DeterministicSeams {
  DeterministicSeams() {
    CounterState() = 0;
    SetPluginRandomSource(CounterSource);
    SetPluginClock(FixedClock);
  }
  ~DeterministicSeams() {
    SetPluginRandomSource(nullptr);
    SetPluginClock(nullptr);
  }
};

// A scripted random source: returns the script's bytes in order, then 0x5A forever.
inline Bytes& Script() {
  static Bytes script;
  return script;
}
inline size_t& ScriptPosition() {
  static size_t position = 0;
  return position;
}
inline void ScriptedSource(uint8_t* buffer, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    buffer[i] = ScriptPosition() < Script().size() ? Script()[ScriptPosition()++] : 0x5A;
  }
}
// The 4 script bytes that make the next RandomBelow(n) return value % n.
inline Bytes Below(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 24)};
}
inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
struct ScriptedSeams {
  explicit ScriptedSeams(const Bytes& script) {
    Script() = script;
    ScriptPosition() = 0;
    SetPluginRandomSource(ScriptedSource);
    SetPluginClock(FixedClock);
  }
  ~ScriptedSeams() {
    SetPluginRandomSource(nullptr);
    SetPluginClock(nullptr);
  }
};

inline uint32_t BE16(const uint8_t* p) { return (p[0] << 8) | p[1]; }
inline uint32_t LE16(const uint8_t* p) { return p[0] | (p[1] << 8); }
inline uint32_t LE32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint32_t BE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Fixed connection material of the layout tests.
inline Bytes TestKey() { return FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"); }
inline Bytes TestIV() { return FromHex("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf"); }

enum class Op { PreEncrypt, Encode, Decode, PostDecrypt, UdpPreEncrypt, UdpPostDecrypt };

struct Result {
  bool ok = false;                  // the operation did not fail
  Received step = Received::kFail;  // the receive steps' outcome
  Bytes data;
  int sendBack = 0;
};

// Runs one operation on an engine buffer holding `input` (capacity input + 100 where the
// operation takes one, as the relay passes it) and returns the valid output bytes.
inline Result RunOp(CObfs& plugin, Op op, const Bytes& input, int extraCapacity = 100) {
  int capacity = static_cast<int>(input.size()) + extraCapacity;
  auto* buffer = static_cast<uint8_t*>(EngineAlloc(capacity > 0 ? capacity : 1));
  if (!input.empty()) std::memcpy(buffer, input.data(), input.size());
  int length = static_cast<int>(input.size());
  int outLength = -1;
  Result result;
  switch (op) {
    case Op::PreEncrypt:
      result.ok = plugin.ClientPreEncrypt(&buffer, length, &outLength);
      break;
    case Op::Encode:
      result.ok = plugin.ClientEncode(&buffer, length, capacity, &outLength);
      break;
    case Op::Decode:
      result.step = plugin.ClientDecode(&buffer, length, capacity, &outLength, &result.sendBack);
      break;
    case Op::PostDecrypt:
      result.step = plugin.ClientPostDecrypt(&buffer, length, &outLength);
      break;
    case Op::UdpPreEncrypt:
      result.ok = plugin.ClientUdpPreEncrypt(&buffer, length, &outLength);
      break;
    case Op::UdpPostDecrypt:
      result.step = plugin.ClientUdpPostDecrypt(&buffer, length, &outLength);
      break;
  }
  if (op == Op::Decode || op == Op::PostDecrypt || op == Op::UdpPostDecrypt) result.ok = result.step != Received::kFail;
  if (outLength > 0) result.data.assign(buffer, buffer + outLength);
  EngineFree(buffer);
  return result;
}

// Server information as the relay fills it, with a fixed key and IV.
inline PluginServerInfo MakeServerInfo(CObfs& plugin, const Bytes& iv, const Bytes& key,
                                       const std::string& host = "example.com", uint16_t port = 8388,
                                       const std::string& obfsParameter = "", uint16_t overhead = 0) {
  PluginServerInfo info;
  info.host = host;
  info.port = port;
  info.parameter = obfsParameter;
  info.sharedData = plugin.GetSharedData();
  std::memcpy(info.iv, iv.data(), iv.size());
  info.ivLength = static_cast<int>(iv.size());
  std::memcpy(info.key, key.data(), key.size());
  info.keyLength = static_cast<int>(key.size());
  info.tcpMss = 1452;
  info.headLength = 30;
  info.overhead = overhead;
  info.bufferSize = 65507;
  return info;
}

}  // namespace plugin_test
