#include "connect_fixture.h"

#include <json/value.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "common/files.h"
#include "service/json_util.h"

namespace quorvex::test {
namespace {

namespace fs = std::filesystem;

// Makes the shell take the text as one word. It must not contain a single quote, which would end
// the quoting.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string OutFolder() { return FolderOf(QUORVEX_CLI_BINARY); }

// GLib reads XDG_CONFIG_HOME once per process, so the desktop settings that the client
// libraries loaded into this process write (a window under test, an in-process connection
// control) stay in the first folder: every installation of the process shares that one, and
// it lives as long as the process.
const std::string& DesktopSettingsFolder() {
  static const TempFolder folder("xdg-config");
  return folder.Path();
}

}  // namespace

LoopbackSite::LoopbackSite(bool tls) : tls_(tls) {
  if (tls)
    server_ =
        std::make_unique<httplib::SSLServer>(Certificates().server_cert.c_str(), Certificates().server_key.c_str());
  else
    server_ = std::make_unique<httplib::Server>();
  server_->Get(
      "/", [](const httplib::Request&, httplib::Response& response) { response.set_content(kSitePage, "text/html"); });
  server_->Get("/robots.txt", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("User-agent: *\nDisallow:\n", "text/plain");
  });
  // Binding comes before the thread starts, so port_ is final when the constructor returns and
  // Url() can be used at once.
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

// stop() makes listen_after_bind return. Joining then ensures the thread no longer uses server_
// when it is destroyed.
LoopbackSite::~LoopbackSite() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string LoopbackSite::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

bool VmessServer::Start() {
  port_ = FreeTcpPort();
  const std::string config = folder_.Path() + "server.json";
  // Accepts VMess over WebSocket at "/vmess" for one user id. The "freedom" outbound connects
  // straight to the requested target, so loopback sites can be reached through the tunnel.
  const std::string text = R"({"log":{"loglevel":"none"},"inbounds":[{"listen":"127.0.0.1","port":)" +
                           std::to_string(port_) + R"(,"protocol":"vmess","settings":{"clients":[{"id":")" +
                           kVmessUserId +
                           R"(","alterId":0}]},"streamSettings":{"network":"ws","wsSettings":)"
                           R"({"path":"/vmess"}}}],"outbounds":[{"protocol":"freedom"}]})";
  if (WriteFileText(config, text) != 1) return false;
  if (!process_.Start({"v2ray", "-config", config}, folder_.Path() + "v2ray.log")) return false;
  // A started process is not yet listening, so the port is tried up to 200 times with 25 ms
  // between, about five seconds in all.
  for (int i = 0; i < 200; ++i) {
    if (PortOpen(port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// Listens on the port the caller names. If that port cannot be bound, listen_ is -1 and no thread
// is started, a state the destructor handles.
ForeignSocksRelay::ForeignSocksRelay(int port) {
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listen_, 16) != 0) {
    ::close(listen_);
    listen_ = -1;
    return;
  }
  accept_thread_ = std::thread([this] {
    for (;;) {
      // The 50 ms limit lets the thread notice stop_ when no client comes. A plain blocking accept
      // would keep the destructor waiting in join.
      pollfd entry{listen_, POLLIN, 0};
      if (::poll(&entry, 1, 50) <= 0) {
        if (stop_) return;
        continue;
      }
      const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      // Counted on accept, before any SOCKS exchange, so a client that sends nothing or breaks off
      // counts too.
      ++connections_;
      relays_.emplace_back([this, client] { Relay(client); });
    }
  });
}

// The accept thread must end first, as it is the one that appends to relays_. After that join the
// list no longer changes and can be walked, and the listening socket has no user left.
ForeignSocksRelay::~ForeignSocksRelay() {
  stop_ = true;
  if (accept_thread_.joinable()) accept_thread_.join();
  for (std::thread& relay : relays_) relay.join();
  if (listen_ >= 0) ::close(listen_);
}

// Serves one SOCKS5 client: greeting, request, answer, then copying in both directions. The
// buffers fit the longest legal messages, such as a request with a 255-byte host name: 4 + 1 + 255
// + 2 bytes.
void ForeignSocksRelay::Relay(int client) {
  unsigned char greeting[2 + 255];
  unsigned char request[4 + 1 + 255 + 2];
  int server = -1;
  const auto finish = [&] {
    if (server >= 0) ::close(server);
    ::close(client);
  };
  // The second byte tells how many method bytes follow. They are read to clear the stream but not
  // examined; the reply always chooses "no authentication".
  if (ReceiveBytes(client, greeting, 2, 2000) != 2 ||
      ReceiveBytes(client, greeting + 2, greeting[1], 2000) != greeting[1])
    return finish();
  SendAllBytes(client, "\x05\x00", 2);
  // Five bytes are enough to know how long the rest is: the fifth is either the first byte of an
  // IPv4 address or the length of a host name.
  if (ReceiveBytes(client, request, 5, 2000) != 5) return finish();
  std::string host;
  size_t rest = 0;
  if (request[3] == 1) {
    // One of the four address bytes is already read, which leaves three and the two port bytes.
    rest = 3 + 2;
  } else if (request[3] == 3) {
    // The length byte is already read, so the name and two port bytes remain: "localhost" gives 9
    // + 2 = 11.
    rest = request[4] + 2u;
  } else {
    return finish();
  }
  if (ReceiveBytes(client, request + 5, rest, 2000) != rest) return finish();
  if (request[3] == 1) {
    char text[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, request + 4, text, sizeof text);
    host = text;
  } else {
    host.assign(reinterpret_cast<char*>(request + 5), request[4]);
  }
  // The port is the last two bytes in both forms. For IPv4 the offset is 5 + 5 - 2 = 8, just after
  // the address. The high byte comes first, so 0x1F 0x90 is 8080.
  const unsigned char* port_bytes = request + 5 + rest - 2;
  const uint16_t port = static_cast<uint16_t>(port_bytes[0] << 8 | port_bytes[1]);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) == 0) {
    server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(server, found->ai_addr, found->ai_addrlen) != 0) {
      ::close(server);
      server = -1;
    }
    ::freeaddrinfo(found);
  }
  // Version 5, then 0 for success or 5 for refused, a reserved byte, address type IPv4, and six
  // zero bytes for the bound address and port. A name that does not resolve is also answered with
  // 5.
  const unsigned char answer[10] = {5, static_cast<unsigned char>(server >= 0 ? 0 : 5), 0, 1, 0, 0, 0, 0, 0, 0};
  SendAllBytes(client, answer, sizeof answer);
  if (server < 0) return finish();
  pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
  char buffer[16384];
  while (!stop_) {
    if (::poll(ends, 2, 100) <= 0) continue;
    bool closed = false;
    for (int i = 0; i < 2 && !closed; ++i) {
      // A hang-up or error sets revents as well as data does. recv then returns 0 or -1, and the
      // loop ends.
      if (ends[i].revents == 0) continue;
      const ssize_t got = ::recv(ends[i].fd, buffer, sizeof buffer, 0);
      // Data read from one end goes to the other, as 1 - i swaps 0 and 1. When either end closes
      // or a send fails, both directions stop.
      closed = got <= 0 || !SendAllBytes(ends[1 - i].fd, buffer, static_cast<size_t>(got));
    }
    if (closed) break;
  }
  finish();
}

// Stops at the first server that fails, so the service is not started with the port of a server
// that is not running.
bool ConnectWorld::Start(const std::string& data) {
  if (!ss_.Start("aes-256-cfb", "demo-ss-password") || !vmess_.Start()) return false;
  return service_.Start(data,
                        {"--ss-server", "127.0.0.1:" + std::to_string(ss_.Port()) + ":aes-256-cfb:demo-ss-password",
                         "--vmess-server", "127.0.0.1:" + std::to_string(vmess_.Port()) + ":" + kVmessUserId});
}

ClientInstall::ClientInstall(const ConnectWorld& world, bool with_engine) {
  const std::string out = OutFolder();
  std::vector<std::string> files = {"quorvex-cli", "libsysproxy.so", "libsysproxy-stop.so", "bak.pac",
                                    "quorproxy/quorlink"};
  // Without the engine the folder lacks this library, which lets a test see how the client behaves
  // when it is absent.
  if (with_engine) files.push_back("liblinks.so");
  // Also creates the parent folder. It must come before the copying, since copy_file does not
  // create folders.
  fs::create_directories(dir() + "quorproxy");
  for (const std::string& file : files) fs::copy_file(out + file, dir() + file, fs::copy_options::overwrite_existing);
  http_proxy_port_ = FreeTcpPort();
  const std::pair<const char*, std::string> settings[] = {
      {"QUORVEX_CA_BUNDLE", Certificates().ca},
      {"QUORVEX_BOOTSTRAP_URL", world.service().Url("/update/main.dat")},
      {"QUORVEX_HTTP_PROXY_PORT", std::to_string(http_proxy_port_)},
      {"QUORVEX_TUNNEL_TEST_URL", world.https_site().Url("/robots.txt")},
      {"GSETTINGS_BACKEND", "keyfile"},
      {"XDG_CONFIG_HOME", DesktopSettingsFolder()},
      // GNOME's settings, whatever desktop the tests are started from.
      {"XDG_CURRENT_DESKTOP", "GNOME"},
  };
  // The objects are kept in env_ so that the settings last as long as the installation. The
  // environment belongs to the whole process, so with two installations alive the later one's
  // values apply to both.
  for (const auto& [name, value] : settings) env_.push_back(std::make_unique<ScopedEnv>(name, value));
  // No session bus: the saved password is sealed in "local.cfg" and no keyring is touched.
  env_.push_back(std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", ""));
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Runs inside the installation, so relative file names in args are found there. The args are not
// quoted, so the shell splits them into words. Input from /dev/null keeps a prompt from waiting
// forever, and error text is part of the output.
int ClientInstall::Cli(const std::string& args, std::string* output) const {
  return RunShell("cd " + Quoted(dir()) + " && ./quorvex-cli " + args + " </dev/null 2>&1", output);
}

// Started without a shell, so a signal sent to the process reaches the client itself. Error text
// goes to "connect.err" in the installation folder, where tests can read it after a failure.
bool ClientInstall::StartConnect(ChildProcess& process, const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {dir() + "quorvex-cli", "connect"};
  argv.insert(argv.end(), args.begin(), args.end());
  return process.Start(argv, dir() + "connect.err");
}

// The password is handed over in a file and so stays off the command line. The relative name works
// because Cli changes to the folder first.
bool ClientInstall::SignIn() const {
  if (WriteFileText(dir() + "premium.pw", std::string(kPremiumPassword) + "\n") != 1) return false;
  return Cli(std::string("signin ") + kPremiumEmail + " --password-file premium.pw") == 0;
}

// Sorted so that two dumps can be compared as text, before and after a connection.
std::string DesktopProxyDump() {
  std::string output;
  RunShell("gsettings list-recursively org.gnome.system.proxy 2>&1 | sort", &output);
  return output;
}

// Call it only once a ClientInstall exists: its variables choose the keyfile backend and the
// test's own settings folder. Without them this would overwrite the real desktop settings. The
// ports differ for each protocol, so a mix-up on restoring shows in the dump.
void SetUsersOwnProxy() {
  RunShell(
      "gsettings set org.gnome.system.proxy mode manual && "
      "gsettings set org.gnome.system.proxy ignore-hosts \"['localhost', '127.0.0.0/8', '*.corp.example']\" && "
      "gsettings set org.gnome.system.proxy autoconfig-url 'http://wpad.corp.example/wpad.dat' && "
      "gsettings set org.gnome.system.proxy.http host 'proxy.corp.example' && "
      "gsettings set org.gnome.system.proxy.http port 3128 && "
      "gsettings set org.gnome.system.proxy.https host 'proxy.corp.example' && "
      "gsettings set org.gnome.system.proxy.https port 3129 && "
      "gsettings set org.gnome.system.proxy.socks host 'socks.corp.example' && "
      "gsettings set org.gnome.system.proxy.socks port 1080");
}

// Text values keep the quotes gsettings prints, so a comparison needs "'manual'" and not "manual".
std::string Gsetting(const std::string& schema, const std::string& key) {
  std::string output;
  RunShell("gsettings get " + schema + " " + key + " 2>&1", &output);
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  return output;
}

// Failure gives an empty string, which cannot be told from an empty page, so fetch pages that have
// content.
std::string FetchThroughProxy(int port, const std::string& url) {
  std::string body;
  const int status = RunShell("curl -sS --max-time 15 --cacert " + Quoted(Certificates().ca) +
                                  " -x http://127.0.0.1:" + std::to_string(port) + " " + Quoted(url) + " 2>/dev/null",
                              &body);
  return status == 0 ? body : std::string();
}

// Makes a real connection and closes it, so the listener sees one short client for each call.
bool PortOpen(int port) {
  const int fd = ConnectLoopback(static_cast<uint16_t>(port));
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool WaitPortClosed(int port, int limit_ms) {
  for (int waited = 0; waited < limit_ms; waited += 25) {
    if (!PortOpen(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // One last look after the final sleep. It also gives a limit of 0 a single check.
  return !PortOpen(port);
}

int ConnectRequestsOfType(const DemoService& service, int type) {
  int count = 0;
  for (const std::string& body : service.Requests("connect")) {
    Json::Value request;
    // Bodies that do not parse as a JSON object are passed over, not counted as an error.
    if (ParseJsonObject(body, request) && JsonInteger(request, "type") == type) ++count;
  }
  return count;
}

}  // namespace quorvex::test
