// ClientUdpPostDecrypt of every protocol fed with decrypted server datagrams (one call
// per datagram, as the UDP relay makes them), raw or signed by the harness for the
// auth_aes128 protocols. Checks: no crash or sanitizer report; the out length never
// exceeds the datagram.
#include <fuzzer/FuzzedDataProvider.h>

#include "plugin_fuzz_support.h"

using namespace plugin_fuzz;

namespace {
const char* const kProtocols[] = {"origin", "auth_sha1_v4", "auth_aes128_md5", "auth_aes128_sha1", "auth_chain_a"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string name = kProtocols[input.ConsumeIntegralInRange<size_t>(0, 4)];
  auto protocol = MakePlugin(name.c_str(), input.ConsumeBool() ? "1234:fuzzkey" : "", 9);
  // The client's own datagram first, as the association does.
  {
    auto* buffer = static_cast<uint8_t*>(EngineAlloc(16));
    int out = 0;
    protocol->ClientUdpPreEncrypt(&buffer, 10, &out);
    EngineFree(buffer);
  }
  while (input.remaining_bytes() > 0) {
    Bytes datagram = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 65507));
    if (input.ConsumeBool() && (name == "auth_aes128_md5" || name == "auth_aes128_sha1")) {
      uint8_t mac[20];
      (name == "auth_aes128_sha1" ? HmacSha1 : HmacMd5)(FixedKey(), 32, datagram.data(), datagram.size(), mac);
      datagram.insert(datagram.end(), mac, mac + 4);
    }
    bool ok = false;
    Bytes out = RunCall(*protocol, Call::UdpPostDecrypt, datagram, &ok);
    Check(out.size() <= datagram.size());
  }
  return 0;
}
