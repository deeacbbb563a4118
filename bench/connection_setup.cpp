// What the engine does for every connection before its first relayed byte, step by step,
// in process: the node settings' copy, the cipher (with the key derivation cache) and the
// first packet that keys it, the two plug-ins and their server description, and the
// server address from the name cache. Each step is timed over many rounds; the sum is the
// set-up's share of the engine CPU per short connection that tunnel_bench reports (the
// rest is system calls: accept, the SOCKS handshake, connect, the first sends).
//
// usage: connection_setup [--rounds=N] [METHOD...]   (default: the tunnel benchmark's methods)

#include <arpa/inet.h>
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/name_cache.h"
#include "crypto/cryptor.h"
#include "net/tunnel_codec.h"
#include "plugins/obfs.h"

namespace {

using Clock = std::chrono::steady_clock;

// Mean microseconds per call of `step` over `rounds` calls.
template <class Step>
double MicrosPerCall(int rounds, Step step) {
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) step();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / rounds;
}

NodeSettings Node(const std::string& method, const std::string& protocol, const std::string& obfs) {
  NodeSettings node;
  node.type = kNodeTypeShadowsocksR;
  node.host = "127.0.0.1";
  node.port = 8388;
  node.password = "benchmark password";
  node.method = method;
  node.protocol = protocol;
  node.obfs = obfs;
  return node;
}

void Run(const std::string& method, const std::string& protocol, const std::string& obfs, int rounds) {
  const NodeSettings node = Node(method, protocol, obfs);
  Engine().node.SetSettings(node);
  std::vector<uint8_t> header = {1, 127, 0, 0, 1, 0, 80};
  std::vector<uint8_t> out(header.size() + kMaxIVLength);

  const double settings = MicrosPerCall(rounds, [] { NodeSettings copy = Engine().node.Settings(); (void)copy; });
  const double cipher = MicrosPerCall(rounds, [&] { auto c = CreateCryptor(node.method, node.password); });
  auto keyed = CreateCryptor(node.method, node.password);
  const double firstPacket = MicrosPerCall(rounds, [&] {
    auto c = CreateCryptor(node.method, node.password);
    int length = 0;
    c->Encrypt(header.data(), static_cast<int>(header.size()), out.data(), &length);
  }) - cipher;
  const double plugins = MicrosPerCall(rounds, [&] {
    auto p = CreatePlugin(node.protocol, node.protocolParam);
    auto o = CreatePlugin(node.obfs, node.obfsParam);
    DescribeServerToPlugins(node, *keyed, o.get(), p.get(), 65507);
  });
  sockaddr_in address{};
  const double literal = MicrosPerCall(rounds, [&] { ResolveServerAddress("127.0.0.1", 8388, &address); });
  ResolveServerAddress("localhost", 8388, &address);  // fills the cache
  const double cachedName = MicrosPerCall(rounds, [&] { ResolveServerAddress("localhost", 8388, &address); });
  std::printf("%-18s %-34s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f\n", method.c_str(),
              (protocol + " + " + obfs).c_str(), settings, cipher, firstPacket, plugins, literal, cachedName,
              settings + cipher + firstPacket + plugins + literal);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 20000;
  std::vector<std::string> methods;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--rounds=", 0) == 0) {
      rounds = std::atoi(arg.c_str() + 9);
      if (rounds <= 0) {
        std::fprintf(stderr, "usage: %s [--rounds=N] [METHOD...]\n", argv[0]);
        return 2;
      }
    } else {
      methods.push_back(arg);
    }
  }
  if (methods.empty()) methods = {"aes-256-cfb", "aes-128-ctr", "chacha20-ietf", "rc4-md5"};
  if (sodium_init() < 0) SetChaCha20Available(false);
  std::printf("microseconds per connection, mean of %d rounds\n", rounds);
  std::printf("%-18s %-34s %9s %9s %9s %9s %9s %9s %9s\n", "method", "plug-ins", "settings", "cipher", "1st pkt",
              "plug-ins", "address", "(by name)", "sum");
  for (const std::string& method : methods) Run(method, "origin", "plain", rounds);
  Run("aes-256-cfb", "auth_aes128_sha1", "http_simple", rounds);
  Run("aes-256-cfb", "auth_chain_a", "tls1.2_ticket_auth", rounds);
  return 0;
}
