// ClientPostDecrypt of every protocol fed with decrypted server bytes, after the client's
// first packet. Mode 0 feeds raw fuzzer bytes; mode 1 builds valid server packets from
// fuzzer-chosen payloads and paddings (signed with the right key and counter, and for
// auth_chain_a chained, padded and RC4-encrypted), then cuts them into fuzzer-chosen reads
// and may flip one byte, so the checks behind the HMACs are reached.
// Checks: no crash or sanitizer report; in mode 1 without a flipped byte every payload
// arrives intact, in order.
#include <fuzzer/FuzzedDataProvider.h>

#include <iterator>

#include "links/wire_names.h"
#include "plugin_fuzz_support.h"

using namespace plugin_fuzz;

namespace {

const auto& kProtocols = links::kProtocolPlugins;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  size_t which = input.ConsumeIntegralInRange<size_t>(0, std::size(kProtocols) - 1);
  const std::string name = kProtocols[which];
  bool framed = input.ConsumeBool();
  bool withUser = input.ConsumeBool();
  auto protocol = MakePlugin(name.c_str(), withUser ? "1234:fuzzkey" : "", name == "auth_chain_a" ? 4 : 9);
  Bytes first = RunCall(*protocol, Call::PreEncrypt, {0x01, 0x7f, 0x00, 0x00, 0x01, 0x00, 0x50});

  if (!framed) {
    while (input.remaining_bytes() > 0) {
      RunCall(*protocol, Call::PostDecrypt, input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 9000)));
      if (input.ConsumeIntegralInRange<int>(0, 15) == 0) RunCall(*protocol, Call::PreEncrypt, Bytes(1500, 1));
    }
    return 0;
  }

  Bytes userKey;
  if (withUser) {
    const std::string keyText = "fuzzkey";
    if (name == "auth_chain_a") {
      userKey.assign(keyText.begin(), keyText.end());
    } else {
      userKey.resize(name == "auth_aes128_sha1" ? 20 : 16);
      auto hash = name == "auth_aes128_sha1" ? Sha1 : Md5;
      hash(reinterpret_cast<const uint8_t*>(keyText.data()), keyText.size(), userKey.data());
    }
  } else {
    userKey.assign(FixedKey(), FixedKey() + 32);
  }
  ChainServer chain;
  if (name == "auth_chain_a") chain.Start(first.data(), userKey);

  Bytes wire, expected;
  uint32_t counter = 1;
  int packets = input.ConsumeIntegralInRange<int>(1, 8);
  for (int i = 0; i < packets; ++i) {
    Bytes payload = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 2500));
    uint32_t padding = input.ConsumeIntegralInRange<uint32_t>(1, 300);
    Bytes packet;
    if (name == "origin") {
      packet = payload;
    } else if (name == "auth_sha1_v4") {
      if (payload.empty()) payload.push_back(0);
      packet = Sha1V4Packet(payload, padding);
    } else if (name == "auth_chain_a") {
      Bytes body = payload;
      if (i == 0) body.insert(body.begin(), {0xa8, 0x05});  // the server's MSS, 1448
      packet = chain.Packet(body);
    } else {
      packet = Aes128Packet(name == "auth_aes128_sha1", userKey, counter++, payload, padding);
    }
    wire.insert(wire.end(), packet.begin(), packet.end());
    expected.insert(expected.end(), payload.begin(), payload.end());
  }
  bool flip = input.ConsumeBool() && !wire.empty();
  if (flip)
    wire[input.ConsumeIntegralInRange<size_t>(0, wire.size() - 1)] ^= input.ConsumeIntegralInRange<uint8_t>(1, 255);

  Bytes delivered;
  bool allOk = true;
  size_t at = 0;
  while (at < wire.size()) {
    size_t cut = std::min(wire.size() - at, input.ConsumeIntegralInRange<size_t>(1, 9000));
    bool ok = false;
    Bytes out = RunCall(*protocol, Call::PostDecrypt, Bytes(wire.begin() + at, wire.begin() + at + cut), &ok);
    if (ok) delivered.insert(delivered.end(), out.begin(), out.end());
    allOk = allOk && ok;
    at += cut;
  }
  if (!flip) {
    Check(allOk);
    Check(delivered == expected);
  }
  return 0;
}
