// ssr-test-server: the server side of ShadowsocksR for the project's tests. It plays the
// server side of every cipher, protocol and obfuscator of the engine, checks everything
// the client sends, connects to the target of the address header and relays.
//
// usage: ssr-test-server --listen ADDR --port N --method M --password-file F
//          --protocol P [--protocol-param X] --obfs O [--obfs-param Y] [--udp]
//          [--tamper-reply N]
// Port 0 chooses a free port. Once ready it prints "listening on PORT" on stdout.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <sstream>
#include <thread>

#include "net_util.h"
#include "server_log.h"
#include "tcp_session.h"
#include "udp_relay.h"

using namespace ssrts;

namespace {

// Each connection has its own thread, so this also bounds the session threads.
constexpr size_t kMaxConnections = 1024;
// Upper bound on how long the accept loop sleeps before it looks at the stop flag and finished
// workers again.
constexpr int kAcceptPollMs = 200;

struct Options {
  std::string listen = "127.0.0.1";
  long port = 0;
  std::string passwordFile;
  bool udp = false;
  // 0 means the option was not given, since the parser refuses values below 1.
  long tamperReply = 0;
  ServerSettings settings;
};

void Usage() {
  std::fprintf(stderr,
               "usage: ssr-test-server --listen ADDR --port N --method M --password-file F\n"
               "         --protocol P [--protocol-param X] --obfs O [--obfs-param Y] [--udp]\n"
               "         [--tamper-reply N]\n");
}

// Prints the specific reason itself on false; main then adds the usage text. Every option but
// --udp takes the next argument as its value, whatever that looks like.
bool ParseOptions(int argc, char** argv, Options& options) {
  bool haveMethod = false, haveProtocol = false, haveObfs = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--udp") {
      options.udp = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "ssr-test-server: %s needs a value\n", arg.c_str());
      return false;
    }
    std::string value = argv[++i];
    if (arg == "--listen") {
      options.listen = value;
    } else if (arg == "--port") {
      char* end = nullptr;
      options.port = std::strtol(value.c_str(), &end, 10);
      // The end pointer catches trailing text such as "80x"; numbers too large for long are
      // clamped by strtol and then fail the range test.
      if (*end != '\0' || options.port < 0 || options.port > 65535) {
        std::fprintf(stderr, "ssr-test-server: bad port %s\n", value.c_str());
        return false;
      }
    } else if (arg == "--method") {
      options.settings.method = value;
      haveMethod = true;
    } else if (arg == "--password-file") {
      options.passwordFile = value;
    } else if (arg == "--protocol") {
      options.settings.protocol = value;
      haveProtocol = true;
    } else if (arg == "--protocol-param") {
      options.settings.protocolParam = value;
    } else if (arg == "--obfs") {
      options.settings.obfs = value;
      haveObfs = true;
    } else if (arg == "--obfs-param") {
      options.settings.obfsParam = value;
    } else if (arg == "--tamper-reply") {
      char* end = nullptr;
      options.tamperReply = std::strtol(value.c_str(), &end, 10);
      if (*end != '\0' || options.tamperReply < 1) {
        std::fprintf(stderr, "ssr-test-server: bad --tamper-reply %s\n", value.c_str());
        return false;
      }
    } else {
      std::fprintf(stderr, "ssr-test-server: unknown option %s\n", arg.c_str());
      return false;
    }
  }
  if (!haveMethod || !haveProtocol || !haveObfs || options.passwordFile.empty()) {
    std::fprintf(stderr, "ssr-test-server: --method, --password-file, --protocol and --obfs are required\n");
    return false;
  }
  return true;
}

// Strips line ends from the tail only, so a file holding "secret\r\n" gives "secret", while spaces
// and inner line breaks stay part of the password.
bool ReadPassword(const std::string& path, std::string& password) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  password.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
  return true;
}

// Does nothing but set an atomic flag, because little else is allowed inside a signal handler. The
// accept loop polls the flag.
void OnStopSignal(int) { gStopRequested = true; }

void InstallSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // Writing to a connection the peer has closed then fails with EPIPE instead of ending the whole
  // process.
  signal(SIGPIPE, SIG_IGN);
}

// Lifts the soft descriptor limit to the hard one, which needs no privilege. A failure is ignored
// and the old limit stays.
void RaiseFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Binds a socket of `type` to listen:port; returns -1 with a logged reason.
int BindSocket(const std::string& host, long port, int type, sockaddr_storage& bound) {
  addrinfo hints{};
  hints.ai_socktype = type;
  // AI_NUMERICHOST rules out name lookups, so --listen must be a literal address; "localhost" is
  // refused.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  addrinfo* list = nullptr;
  int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (rc != 0 || !list) {
    LogLine("bad listen address " + host + ": " + gai_strerror(rc));
    return -1;
  }
  int fd = socket(list->ai_family, type | SOCK_CLOEXEC, 0);
  int one = 1;
  // Lets TCP bind again while old connections linger in TIME_WAIT. UDP is left out because there
  // the option could let two sockets share one port, which would hide that the port is taken.
  if (fd >= 0 && type == SOCK_STREAM) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (fd < 0 || bind(fd, list->ai_addr, list->ai_addrlen) != 0 || (type == SOCK_STREAM && listen(fd, 128) != 0)) {
    if (fd >= 0) close(fd);
    fd = -1;
  } else {
    socklen_t length = sizeof bound;
    // Reads back the actual address, which is the only way to learn the port when 0 was requested.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  }
  freeaddrinfo(list);
  return fd;
}

uint16_t PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

// The thread sets done as its last step, so joining a worker marked done returns almost at once.
// Workers live behind unique_ptr because the thread keeps a raw pointer to its own, whose address
// must not change.
struct Worker {
  std::thread thread;
  std::atomic<bool> done{false};
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    Usage();
    return 2;
  }
  if (!ReadPassword(options.passwordFile, options.settings.password)) {
    LogLine("cannot read password file " + options.passwordFile);
    return 2;
  }
  {
    // Refuse unknown names at start rather than per connection.
    CipherView none;
    if (!CreateServerObfs(options.settings, options.listen, 0, none)) {
      LogLine("unknown or unsupported obfs \"" + options.settings.obfs + "\"");
      return 2;
    }
    // The created objects are dropped at once; only whether creation succeeded matters here.
    if (!CreateServerProtocol(options.settings, none)) {
      LogLine("unknown or unsupported protocol \"" + options.settings.protocol + "\"");
      return 2;
    }
  }
  InstallSignals();
  RaiseFileLimit();

  sockaddr_storage bound{};
  int listener = -1, udpSocket = -1;
  // With port 0 and --udp, the UDP socket must get the port the kernel gave TCP; retry
  // when that one is taken for UDP.
  for (int attempt = 0; attempt < 20 && listener < 0; ++attempt) {
    listener = BindSocket(options.listen, options.port, SOCK_STREAM, bound);
    if (listener < 0) break;
    if (!options.udp) break;
    sockaddr_storage udpBound{};
    udpSocket = BindSocket(options.listen, PortOf(bound), SOCK_DGRAM, udpBound);
    if (udpSocket >= 0) break;
    // The TCP socket is given up as well, since only a new bind makes the kernel pick another
    // port. If TCP got 40001 and UDP 40001 is taken, both start over.
    close(listener);
    listener = -1;
    // A fixed port would fail the same way each time, so only port 0 is retried.
    if (options.port != 0) break;
  }
  if (listener < 0) {
    LogLine("cannot listen on " + options.listen + ":" + std::to_string(options.port) + ": " + ErrnoText());
    return 1;
  }
  // The UDP and session threads hold references into config, so it must stay unchanged and outlive
  // them; main joins them all before returning.
  SessionConfig config;
  config.settings = options.settings;
  config.listenHost = options.listen;
  config.listenPort = PortOf(bound);
  config.tamperReply = static_cast<unsigned>(options.tamperReply);

  std::thread udpThread;
  if (udpSocket >= 0) udpThread = std::thread([&] { RunUdpRelay(udpSocket, config.settings); });

  // The listener is already open, so a client may connect as soon as it reads this line. The flush
  // is needed because stdout is block buffered when it is a pipe.
  std::printf("listening on %u\n", config.listenPort);
  std::fflush(stdout);

  std::list<std::unique_ptr<Worker>> workers;
  unsigned nextId = 0;
  while (!gStopRequested) {
    // Joins finished sessions on each round; otherwise they would pile up and count towards
    // kMaxConnections.
    for (auto it = workers.begin(); it != workers.end();) {
      if ((*it)->done) {
        (*it)->thread.join();
        it = workers.erase(it);
      } else {
        ++it;
      }
    }
    // A time-out, an interrupting signal and an error all lead back to the loop condition, where
    // the stop flag is tested.
    if (WaitReadable(listener, kAcceptPollMs) <= 0) continue;
    int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Refused connections use up an id too, so ids in the log stay distinct.
    unsigned id = ++nextId;
    if (workers.size() >= kMaxConnections) {
      LogConn(id, "refused: too many connections");
      close(client);
      continue;
    }
    SetNoDelay(client);
    auto worker = std::make_unique<Worker>();
    Worker* raw = worker.get();
    // Captures raw rather than worker, because the unique_ptr is moved into the list below while
    // the Worker itself stays where it is. id and client are copied, as they go out of scope with
    // this round.
    raw->thread = std::thread([raw, id, client, &config] {
      RunTcpSession(id, client, config);
      raw->done = true;
    });
    workers.push_back(std::move(worker));
  }
  // New connections end first, then running sessions are waited for. The UDP socket is closed only
  // after its thread has ended, so the relay never works on a closed or reused descriptor.
  close(listener);
  for (auto& worker : workers) worker->thread.join();
  if (udpThread.joinable()) udpThread.join();
  if (udpSocket >= 0) close(udpSocket);
  return 0;
}
