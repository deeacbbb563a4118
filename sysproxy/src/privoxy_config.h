#pragma once
// The texts written for one run of privoxy: its configuration, the one actions file it reads,
// and the PAC file adapted to the listen address.

#include <string>

namespace quorvex::sysproxy {

struct ProxyRequest {
  int socks_version = 5;
  std::string socks_host;
  int socks_port = 0;
  std::string socks_user;
  std::string socks_password;
  std::string listen_host;  // a numeric IPv4 or IPv6 address
  int listen_port = 0;
  std::string pac_path;
};

// The listen host and port as privoxy and a PAC file write them ("[::1]:8118" for IPv6).
std::string HostPort(const std::string& host, int port);

// The configuration for privoxy with its files in `folder`; "" when the request cannot be
// written as one (unknown SOCKS version, a port out of range, a value that would break or
// change a configuration line).
std::string PrivoxyConfig(const ProxyRequest& request, const std::string& folder);

// Name and text of the actions file the configuration names.
extern const char* const kActionsFileName;
std::string PrivoxyActions();

// The PAC text with the default listener (127.0.0.1:1881) replaced by host:port.
std::string PacForListener(const std::string& pac, const std::string& host, int port);

}  // namespace quorvex::sysproxy
