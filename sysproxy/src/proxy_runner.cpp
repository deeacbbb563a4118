#include "proxy_runner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "child_launcher.h"
#include "common/files.h"
#include "pac_server.h"
#include "run_folder.h"

namespace quorvex::sysproxy {
namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kPrivoxy = "/usr/sbin/privoxy";
// privoxy listens within a fraction of a second; the bound only matters when it hangs.
constexpr auto kListenWait = std::chrono::seconds(5);
constexpr auto kListenProbeInterval = std::chrono::milliseconds(20);
// privoxy ends at once on SIGTERM; after this it is killed.
constexpr auto kStopWait = std::chrono::seconds(3);
constexpr auto kExitPollInterval = std::chrono::milliseconds(10);

struct ProxyState {
  std::mutex lock;
  pid_t pid = -1;
  RunningProxy proxy;
  // Lives until stop_proxy even when privoxy dies first: a browser that cannot fetch its PAC
  // goes direct, around the tunnel, while one that can is sent to the dead port and fails.
  std::unique_ptr<CPacServer> pac_server;
};

ProxyState& State() {
  // Never destroyed: stop_proxy may run from an exit path after static destructors.
  static ProxyState* state = new ProxyState();
  return *state;
}

struct Endpoint {
  sockaddr_storage address{};
  socklen_t length = 0;
};

bool MakeEndpoint(const std::string& host, int port, Endpoint& endpoint) {
  auto* v4 = reinterpret_cast<sockaddr_in*>(&endpoint.address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&endpoint.address);
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    endpoint.length = sizeof(sockaddr_in);
    return true;
  }
  if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    endpoint.length = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

// A listener of another program on the port would answer the readiness probe while privoxy
// fails to bind, so the port is checked free before the start.
bool PortIsFree(const Endpoint& endpoint) {
  int fd = socket(endpoint.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  bool free = bind(fd, reinterpret_cast<const sockaddr*>(&endpoint.address), endpoint.length) == 0;
  close(fd);
  return free;
}

bool Accepts(const Endpoint& endpoint) {
  int fd = socket(endpoint.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool accepted = connect(fd, reinterpret_cast<const sockaddr*>(&endpoint.address), endpoint.length) == 0;
  close(fd);
  return accepted;
}

// True when the child has ended (and is reaped), or is no longer ours to wait for.
bool Reaped(pid_t pid) {
  int status = 0;
  pid_t done = waitpid(pid, &status, WNOHANG);
  return done == pid || (done < 0 && errno == ECHILD);
}

bool WaitForExit(pid_t pid, Clock::duration limit) {
  auto deadline = Clock::now() + limit;
  while (!Reaped(pid)) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kExitPollInterval);
  }
  return true;
}

void EndChild(pid_t pid) {
  if (pid <= 0 || Reaped(pid)) return;
  // Not yet reaped, so the pid is still our child and cannot name another process.
  kill(pid, SIGTERM);
  if (WaitForExit(pid, kStopWait)) return;
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void StopLocked(ProxyState& state) {
  state.pac_server.reset();
  EndChild(state.pid);
  RemoveRunFolder(state.proxy.folder);
  state.pid = -1;
  state.proxy = RunningProxy();
}

bool WriteFile(const std::string& path, const std::string& text) { return WriteFileText(path, text) == 1; }

bool WaitUntilListening(pid_t pid, const Endpoint& endpoint) {
  auto deadline = Clock::now() + kListenWait;
  for (;;) {
    if (Reaped(pid)) return false;
    if (Accepts(endpoint)) return !Reaped(pid);
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kListenProbeInterval);
  }
}

}  // namespace

bool StartProxy(const ProxyRequest& request) {
  ProxyState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  StopLocked(state);

  Endpoint listen;
  if (!MakeEndpoint(request.listen_host, request.listen_port, listen) || !PortIsFree(listen)) return false;
  std::string folder = MakeRunFolder();
  if (folder.empty()) return false;
  std::string config = PrivoxyConfig(request, folder);
  std::string configPath = folder + "/config";
  if (config.empty() || !WriteFile(configPath, config) ||
      !WriteFile(folder + "/" + kActionsFileName, PrivoxyActions())) {
    RemoveRunFolder(folder);
    return false;
  }
  const char* debug = getenv("QUORVEX_DEBUG");
  bool keepStderr = debug != nullptr && std::strcmp(debug, "1") == 0;
  pid_t pid = LaunchChild({kPrivoxy, "--no-daemon", configPath}, keepStderr);
  if (pid <= 0) {
    RemoveRunFolder(folder);
    return false;
  }
  state.pid = pid;
  state.proxy = RunningProxy{request.listen_host, request.listen_port, request.pac_path, folder};
  // The desktop may be pointed at the PAC server at any time while the proxy runs: a proxy
  // without it would leave Smart Mode naming a URL that nothing serves.
  state.pac_server = std::make_unique<CPacServer>();
  if (!state.pac_server->Start() || !WaitUntilListening(pid, listen)) {
    StopLocked(state);
    return false;
  }
  return true;
}

bool CurrentProxy(RunningProxy& proxy) {
  ProxyState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.pid <= 0) return false;
  if (Reaped(state.pid)) {
    // privoxy died on its own: the desktop must not be pointed at its dead port. The PAC
    // server stays until stop_proxy (see ProxyState).
    state.pid = -1;
    return false;
  }
  proxy = state.proxy;
  return true;
}

std::string ServePac(const std::string& pac) {
  ProxyState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.pid <= 0 || state.pac_server == nullptr) return "";
  state.pac_server->SetDocument(pac);
  return state.pac_server->Url();
}

}  // namespace quorvex::sysproxy

void quorvex_sysproxy_stop(void) {
  quorvex::sysproxy::ProxyState& state = quorvex::sysproxy::State();
  std::lock_guard<std::mutex> guard(state.lock);
  quorvex::sysproxy::StopLocked(state);
}
