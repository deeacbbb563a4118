#include "privoxy_config.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <algorithm>

namespace quorvex::sysproxy {
namespace {

constexpr int kMaxPort = 65535;
// The listener that bak.pac names; other listeners get a rewritten copy.
constexpr const char* kDefaultListener = "127.0.0.1:1881";
// Debian's privoxy error pages (shown when the SOCKS side fails); without them privoxy still
// answers, with a bare page.
constexpr const char* kDebianTemplates = "/etc/privoxy/templates";

bool ValidPort(int port) { return port > 0 && port <= kMaxPort; }

bool IsNumericHost(const std::string& host) {
  unsigned char address[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// privoxy's configuration is line and word based and '#' starts a comment: a value with any
// of these would cut a line short or add one, so it is refused rather than quoted.
bool SafeWord(const std::string& value, const std::string& alsoRefused) {
  return std::none_of(value.begin(), value.end(), [&](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte == 0x7f || c == '#' || alsoRefused.find(c) != std::string::npos;
  });
}

std::string ForwardLine(const ProxyRequest& request) {
  std::string directive;
  if (request.socks_version == 5) {
    directive = "forward-socks5";
  } else if (request.socks_version == 4) {
    directive = "forward-socks4a";  // 4a: the name still goes to the SOCKS server
  } else {
    return "";
  }
  if (request.socks_host.empty() || !SafeWord(request.socks_host, "@/") || !ValidPort(request.socks_port)) return "";
  std::string credentials;
  if (!request.socks_user.empty() || !request.socks_password.empty()) {
    if (request.socks_version != 5 || request.socks_user.empty() || !SafeWord(request.socks_user, ":@/") ||
        !SafeWord(request.socks_password, "@/"))
      return "";
    credentials = request.socks_user + ":" + request.socks_password + "@";
  }
  // "/" matches every destination; "." means no HTTP parent proxy after the SOCKS server.
  return directive + " / " + credentials + HostPort(request.socks_host, request.socks_port) + " .\n";
}

}  // namespace

const char* const kActionsFileName = "connect.action";

std::string HostPort(const std::string& host, int port) {
  bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string PrivoxyConfig(const ProxyRequest& request, const std::string& folder) {
  if (!IsNumericHost(request.listen_host) || !ValidPort(request.listen_port) || !SafeWord(folder, "")) return "";
  std::string forward = ForwardLine(request);
  if (forward.empty()) return "";
  std::string config;
  config += "# Local HTTP front of the Quorvex tunnel, written for one run and removed after it.\n";
  config += "confdir " + folder + "\n";
  struct stat templates {};
  if (stat(kDebianTemplates, &templates) == 0 && S_ISDIR(templates.st_mode))
    config += std::string("templdir ") + kDebianTemplates + "\n";
  config += std::string("actionsfile ") + kActionsFileName + "\n";
  config += "listen-address " + HostPort(request.listen_host, request.listen_port) + "\n";
  config += forward;
  // privoxy reads from the tunnel 5000 bytes at a time unless told otherwise, each read with a
  // poll and a write of its own: on a large download that costs it about twice the CPU per
  // byte. 32 KiB takes most of that back for 32 KiB per open connection.
  config += "receive-buffer-size 32768\n";
  // No logfile and no debug lines: requests are never logged. Pages must not be able to
  // switch privoxy off or change its actions.
  config += "enable-remote-toggle 0\n";
  config += "enable-remote-http-toggle 0\n";
  config += "enable-edit-actions 0\n";
  config += "accept-intercepted-requests 0\n";
  return config;
}

std::string PrivoxyActions() {
  // privoxy's only action here. Without it privoxy allows CONNECT (HTTPS) to port 443 alone,
  // and sites on other ports would fail through the tunnel. No filter or header action is
  // applied, so pages pass unchanged.
  return "{ +limit-connect{-} }\n/\n";
}

std::string PacForListener(const std::string& pac, const std::string& host, int port) {
  const std::string from = kDefaultListener;
  const std::string to = HostPort(host, port);
  std::string result;
  size_t start = 0;
  for (size_t found; (found = pac.find(from, start)) != std::string::npos; start = found + from.size())
    result.append(pac, start, found - start).append(to);
  result.append(pac, start);
  return result;
}

}  // namespace quorvex::sysproxy
