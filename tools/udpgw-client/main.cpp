// udpgw-client: sends datagrams through the engine's UDP gateway and prints the replies.
//
//   udpgw-client --socks PORT --to HOST:PORT [--conn-id N] [--count N] [--size N]
//                [--timeout-ms N] [--rebind]
//
// It opens a SOCKS 5 CONNECT to 127.0.0.1:7300 through the engine's SOCKS service on
// 127.0.0.1:PORT, sends `count` frames of `size` bytes each for connection id N to HOST
// (a numeric IPv4 address, or an IPv6 address in brackets) and waits for one reply per
// frame. With an echo server at HOST:PORT every reply must carry the datagram back.
// Exit status: 0 when every reply came back unchanged, 1 otherwise, 2 on bad arguments.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "udpgw_client.h"

namespace {

struct Options {
  uint16_t socksPort = 0;
  std::string host;
  uint16_t port = 0;
  uint16_t connectionId = 1;
  unsigned long count = 1;
  unsigned long size = 64;
  int timeoutMs = 3000;
  bool rebind = false;
};

bool ParseNumber(const char* text, unsigned long limit, unsigned long* value) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  unsigned long parsed = std::strtoul(text, &end, 10);
  if (errno != 0 || *end != '\0' || parsed > limit || text[0] == '-') return false;
  *value = parsed;
  return true;
}

// HOST:PORT or [IPv6]:PORT.
bool ParseEndpoint(const std::string& text, std::string* host, uint16_t* port) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string name = text.substr(0, colon);
  if (name.front() == '[') {
    if (name.back() != ']') return false;
    name = name.substr(1, name.size() - 2);
  }
  unsigned long value = 0;
  if (!ParseNumber(text.c_str() + colon + 1, 0xFFFF, &value) || value == 0) return false;
  *host = name;
  *port = static_cast<uint16_t>(value);
  return true;
}

int Usage(const char* problem) {
  std::fprintf(stderr, "udpgw-client: %s\n", problem);
  std::fprintf(stderr,
               "usage: udpgw-client --socks PORT --to HOST:PORT [--conn-id N] [--count N] [--size N]\n"
               "                    [--timeout-ms N] [--rebind]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    unsigned long number = 0;
    if (name == "--rebind") {
      options.rebind = true;
      continue;
    }
    if (!value) return Usage(("missing value for " + name).c_str());
    ++i;
    if (name == "--socks") {
      if (!ParseNumber(value, 0xFFFF, &number) || number == 0) return Usage("--socks needs a port from 1 to 65535");
      options.socksPort = static_cast<uint16_t>(number);
    } else if (name == "--to") {
      if (!ParseEndpoint(value, &options.host, &options.port)) return Usage("--to needs HOST:PORT");
    } else if (name == "--conn-id") {
      if (!ParseNumber(value, 0xFFFF, &number)) return Usage("--conn-id needs a number from 0 to 65535");
      options.connectionId = static_cast<uint16_t>(number);
    } else if (name == "--count") {
      if (!ParseNumber(value, 1000000, &number)) return Usage("--count needs a number up to 1000000");
      options.count = number;
    } else if (name == "--size") {
      // The largest datagram a frame can carry: 65535 bytes after the length field, less
      // flags, connection id, an IPv6 address and the port.
      if (!ParseNumber(value, 65535 - 3 - 18, &number)) return Usage("--size needs a number up to 65514");
      options.size = number;
    } else if (name == "--timeout-ms") {
      if (!ParseNumber(value, 600000, &number)) return Usage("--timeout-ms needs a number up to 600000");
      options.timeoutMs = static_cast<int>(number);
    } else {
      return Usage(("unknown option " + name).c_str());
    }
  }
  if (options.socksPort == 0 || options.host.empty()) return Usage("--socks and --to are required");

  bool ipv6 = false;
  const std::string address = udpgw::AddressBytes(options.host, &ipv6);
  if (address.empty()) return Usage("HOST must be a numeric IPv4 or IPv6 address");

  udpgw::Client client;
  if (!client.Connect(options.socksPort, options.timeoutMs)) {
    const std::string& reply = client.SocksReply();
    if (reply.size() >= 2)
      std::fprintf(stderr, "udpgw-client: the gateway refused the connection (reply code %d)\n",
                   static_cast<uint8_t>(reply[1]));
    else
      std::fprintf(stderr, "udpgw-client: no SOCKS 5 service answered on 127.0.0.1:%u\n", options.socksPort);
    return 1;
  }

  unsigned long matched = 0;
  for (unsigned long n = 0; n < options.count; ++n) {
    udpgw::Frame frame;
    frame.flags =
        static_cast<uint8_t>((ipv6 ? udpgw::kFlagIpv6 : 0) | (options.rebind && n == 0 ? udpgw::kFlagRebind : 0));
    frame.connectionId = options.connectionId;
    frame.address = address;
    frame.port = options.port;
    frame.data.resize(options.size);
    for (size_t i = 0; i < frame.data.size(); ++i) frame.data[i] = static_cast<char>((i + n) & 0xFF);
    if (!client.Send(frame)) {
      std::fprintf(stderr, "udpgw-client: the gateway closed the connection\n");
      return 1;
    }
    udpgw::Frame reply;
    if (!client.Receive(&reply, options.timeoutMs)) {
      std::printf("datagram %lu: no reply within %d ms\n", n + 1, options.timeoutMs);
      continue;
    }
    const bool same = reply.data == frame.data && reply.connectionId == frame.connectionId;
    matched += same ? 1 : 0;
    std::printf("datagram %lu: reply for connection id %u from %s port %u, %zu bytes, %s\n", n + 1, reply.connectionId,
                udpgw::AddressText(reply.address).c_str(), reply.port, reply.data.size(),
                same ? "same as sent" : "differs from what was sent");
  }
  std::printf("%lu of %lu datagrams came back unchanged\n", matched, options.count);
  return matched == options.count ? 0 : 1;
}
