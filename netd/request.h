#pragma once
// The requests quorvex-netd accepts on its UNIX socket: one line each, ASCII, a verb and
// then key=value fields separated by single spaces, at most kMaxRequestBytes with its
// line feed. Every field is checked here; what passes holds only integers, IPv4 addresses
// and an interface name of a fixed character set, so nothing from a request can change
// what a ruleset, a command line or a path means.
//
//   up port=P server=A.B.C.D:P [lan=0|1] [block=0|1] [tun=NAME] [dns=A.B.C.D [dnsport=P]]
//   block [lan=0|1] [server=A.B.C.D:P] [allow=A.B.C.D:P]...   (at most kMaxAllowed allow=)
//   down | restore | status | bypass addr=A.B.C.D
//
// "block" switches the kill switch on before the mode exists, from the moment the user
// connects: besides what the kill switch always lets out, only the server (once it is
// known) and the TCP endpoints of `allow` (the subscription service the connect asks).
//
// "dns" names a resolver reached through the tunnel: DNS queries (UDP and TCP port 53) to
// an address of the local network are sent there instead, since the resolver a home network
// hands out is mostly the router, which the tunnel server cannot reach and which would
// otherwise see every query leave beside the tunnel. UDP is given that address; TCP goes to
// the user's listener on "dnsport", which relays it there (reset at once without one).
//
// Answers are one line too: "ok[ key=value...]" or "error TEXT".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace netd {

// Where the helper listens; QUORVEX_NETD_SOCKET names another path (tests).
inline constexpr const char* kDefaultSocketPath = "/run/quorvex/netd.sock";
std::string SocketPath();

inline constexpr size_t kMaxRequestBytes = 256;
// An interface name fits the kernel's IFNAMSIZ (16) with its terminating zero.
inline constexpr size_t kMaxInterfaceNameLength = 15;
inline constexpr const char* kDefaultTunName = "quorvex0";
// A service reached by a connect has a few addresses; more would not fit a request line.
inline constexpr size_t kMaxAllowed = 4;

enum class Verb { Up, Down, Restore, Status, Bypass, Block };

struct Endpoint {
  uint32_t address = 0;  // network order
  uint16_t port = 0;
  bool operator==(const Endpoint&) const = default;
};

struct Request {
  Verb verb = Verb::Status;
  // up: where the machine's TCP connections are redirected (a listener of the user's).
  uint16_t redirectPort = 0;
  // up: the tunnel server, whose connections leave the machine directly; block: the
  // server once it is known (0 before). Network order.
  uint32_t serverAddress = 0;
  uint16_t serverPort = 0;
  bool allowLan = true;  // up and block
  bool blockWhenDown = false;
  // block: TCP endpoints the connect must still reach (the subscription service).
  std::vector<Endpoint> allowed;
  std::string tunName = kDefaultTunName;
  // up: the resolver that DNS to the local network is sent to, 0 for none. Network order.
  uint32_t dnsAddress = 0;
  // up: where DNS over TCP to the local network is redirected (a listener of the user's
  // that relays it to dnsAddress), 0 for none.
  uint16_t dnsRedirectPort = 0;
  // bypass: a destination that leaves through the physical network. Network order.
  uint32_t bypassAddress = 0;
};

// Parses one request line (without its line feed). False with a fixed English *error
// that never repeats the request's bytes.
bool ParseRequest(std::string_view line, Request* request, std::string* error);

// The line for `request` (without line feed), as ParseRequest reads it back.
std::string FormatRequest(const Request& request);

// A unicast IPv4 address in strict dotted form (four parts, no leading zeros): not 0.0.0.0,
// broadcast or multicast. *address in network order.
bool ParseUnicastAddress(std::string_view text, uint32_t* address);

// Interface names: 1..15 of [A-Za-z0-9_-.], not "." or "..".
bool IsValidInterfaceName(std::string_view name);

// Dotted text of an address in network order.
std::string AddressText(uint32_t address);

// Splits a byte stream into request lines. A line longer than kMaxRequestBytes, or a
// zero byte, poisons the reader: the connection is to be answered with an error and closed.
class LineReader {
 public:
  // Appends received bytes.
  void Feed(const char* data, size_t length);
  // Moves the next complete line (without line feed) into *line; false when none is there.
  bool Next(std::string* line);
  bool Overflowed() const { return overflowed_; }

 private:
  std::string pending_;
  bool overflowed_ = false;
};

}  // namespace netd
