// ClientDecode of every obfuscator fed with outside bytes (what the server or anyone on
// the path sends), after the client has sent its first packet. For the TLS obfuscators
// the input may first complete a valid server handshake, so that the application-data
// decoder is reached. The input is cut into reads by the fuzzer; sends (with send-back)
// are interleaved as the relay makes them.
// Checks: no crash or sanitizer report; no output from a failed call is relied on; the
// pass-through obfuscators never deliver more than they received.
#include <fuzzer/FuzzedDataProvider.h>

#include <iterator>

#include "links/wire_names.h"
#include "plugin_fuzz_support.h"
#include "plugins/obfs_tls12_ticket_auth.h"

using namespace plugin_fuzz;

namespace {

const auto& kObfuscators = links::kObfsPlugins;

Bytes Hmac10(const uint8_t* id, const uint8_t* data, size_t length) {
  uint8_t key[64];
  std::memcpy(key, FixedKey(), 32);
  std::memcpy(key + 32, id, 32);
  uint8_t mac[20];
  HmacSha1(key, 64, data, length, mac);
  return Bytes(mac, mac + 10);
}

Bytes ServerHandshake(const uint8_t* id) {
  Bytes hello = {0x03, 0x03};
  hello.resize(24, 0x42);
  Bytes mac = Hmac10(id, hello.data() + 2, 22);
  hello.insert(hello.end(), mac.begin(), mac.end());
  hello.push_back(0x20);
  hello.insert(hello.end(), id, id + 32);
  Bytes out = {0x16,
               0x03,
               0x03,
               0x00,
               static_cast<uint8_t>(hello.size() + 4),
               0x02,
               0x00,
               0x00,
               static_cast<uint8_t>(hello.size())};
  out.insert(out.end(), hello.begin(), hello.end());
  const uint8_t tail[] = {0x14, 0x03, 0x03, 0x00, 0x01, 0x01, 0x16, 0x03, 0x03, 0x00, 0x20};
  out.insert(out.end(), tail, tail + sizeof tail);
  out.resize(out.size() + 22, 0x24);
  mac = Hmac10(id, out.data(), out.size());
  out.insert(out.end(), mac.begin(), mac.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const char* name = kObfuscators[input.ConsumeIntegralInRange<size_t>(0, std::size(kObfuscators) - 1)];
  bool completeHandshake = input.ConsumeBool();
  auto obfs = MakePlugin(name, input.ConsumeBool() ? "" : "cdn.example.com,other.example#X: 1", 0);
  RunCall(*obfs, Call::Encode, Bytes(40, 0x5a));  // the first packet (request, preamble, ClientHello)

  if (completeHandshake && std::string(name).rfind("tls1.2", 0) == 0) {
    auto& tls = static_cast<CObfsTls12TickAuth&>(*obfs);
    bool ok = false;
    int sendBack = 0;
    RunCall(*obfs, Call::Decode, ServerHandshake(tls.Id()), &ok, &sendBack);
    Check(ok && sendBack == 1);
    RunCall(*obfs, Call::Encode, {});
  }

  size_t received = 0, delivered = 0;
  while (input.remaining_bytes() > 0) {
    if (input.ConsumeIntegralInRange<int>(0, 7) == 0) {
      RunCall(*obfs, Call::Encode, input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 3000)));
      continue;
    }
    Bytes chunk = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 70000));
    bool ok = false;
    int sendBack = 0;
    Bytes out = RunCall(*obfs, Call::Decode, chunk, &ok, &sendBack);
    received += chunk.size();
    if (ok) delivered += out.size();
    if (sendBack) RunCall(*obfs, Call::Encode, {});
  }
  // Only the TLS decoder's buffer crosses calls in both directions; the others never
  // deliver more bytes than arrived.
  if (std::string(name).rfind("tls1.2", 0) != 0) Check(delivered <= received);
  return 0;
}
