/*
 * Runs a real v2ray server, a small HTTP site and a private program folder for tests, and observes
 * processes and ports from outside. VmessServer::Start() picks the port, writes the configuration
 * and returns once connections are accepted, so it has to come before Profile(), which hands that
 * port out. The process checks share StatFields(), which splits a /proc stat line into the command
 * name and the fields after it. Destructors end what was started, so a test that fails halfway
 * does not disturb the next.
 */
#include "core_fixture.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/files.h"
#include "control/core_process.h"
#include "support/loopback.h"

namespace quorvex::test {
namespace fs = std::filesystem;
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr auto kServerStartLimit = std::chrono::seconds(10);

std::string StatFields(pid_t pid, std::string* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(in, text);
  // The name may itself hold blanks and parentheses, so it runs from the first "(" to the last
  // ")". "7 (a) b) S 1" gives the name "a) b" and the fields "S 1". For a process that is gone the
  // text is empty, and so is the result.
  const size_t open = text.find('(');
  const size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return {};
  if (name != nullptr) *name = text.substr(open + 1, close - open - 1);
  return close + 2 <= text.size() ? text.substr(close + 2) : std::string();
}

std::vector<pid_t> AllProcesses() {
  std::vector<pid_t> pids;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string id = entry.path().filename().string();
    if (id.find_first_not_of("0123456789") == std::string::npos) pids.push_back(static_cast<pid_t>(std::stol(id)));
  }
  return pids;
}

}  // namespace

ProgramFolder::ProgramFolder(bool with_launcher) {
  // Canonical, because the destructor compares this path with the executable paths of running
  // processes.
  path_ = fs::canonical(folder_.Path()).string() + "/";
  fs::create_directory(path_ + "quorproxy");
  if (with_launcher) fs::copy_file(QUORLINK_BINARY, Launcher());
}

ProgramFolder::~ProgramFolder() {
  // Found by executable, not by the record: a failed stop may have dropped the record. Only
  // launchers copied into this private folder match.
  for (const pid_t pid : AllProcesses()) {
    // rfind() at position 0 is a prefix test, so a path with text after the launcher's, such as
    // the " (deleted)" that Linux adds for a removed executable, matches too.
    if (ExecutableOf(pid).rfind(Launcher(), 0) == 0) ::kill(pid, SIGKILL);
  }
}

VmessServer::~VmessServer() {
  if (process_.Running()) process_.Stop(SIGTERM);
}

bool VmessServer::Start(const std::string& network, const std::string& ws_path) {
  port_ = FreeTcpPort();
  std::ostringstream config;
  config << R"({"log":{"loglevel":"warning","access":")" << folder_.Path() << R"(access.log"},)"
         << R"("inbounds":[{"listen":"127.0.0.1","port":)" << port_
         << R"(,"protocol":"vmess","settings":{"clients":[{"id":")" << kServerUserId << R"(","alterId":0}]})";
  if (network == "ws") {
    config << R"(,"streamSettings":{"network":"ws","wsSettings":{"path":")" << ws_path << R"("}})";
  }
  config << R"(}],"outbounds":[{"protocol":"freedom"}]})";
  const std::string path = folder_.Path() + "server.json";
  if (WriteFileText(path, config.str()) != 1) return false;
  if (!process_.Start({"v2ray", "-config", path}, folder_.Path() + "server.log")) return false;
  return WaitUntil([this] { return AcceptsConnections(port_); }, kServerStartLimit);
}

CVmessProfile VmessServer::Profile(const std::string& network) const {
  CVmessProfile profile;
  profile.add = "127.0.0.1";
  profile.port = port_;
  profile.id = kServerUserId;
  // Must equal the alterId in the server's configuration. The path is left for the caller to set.
  profile.aid = 0;
  profile.net = network;
  return profile;
}

std::string VmessServer::AccessLog() const { return ReadFileText(folder_.Path() + "access.log"); }

// Defined here, so the header does not need httplib; the destructor must stay in this file too, as
// unique_ptr needs the complete type to delete it.
struct WebSite::Impl {
  httplib::Server server;
  std::thread thread;
};

WebSite::WebSite() : impl_(std::make_unique<Impl>()) {
  impl_->server.Get("/page", [this](const httplib::Request&, httplib::Response& response) {
    response.set_content(Body(), "text/plain");
  });
  // Bound before the thread starts, so Port() is valid as soon as the constructor returns.
  port_ = impl_->server.bind_to_any_port("127.0.0.1");
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
}

WebSite::~WebSite() {
  // join() waits for listen_after_bind() to return, so stop() has to come first.
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Tested before the deadline, so the condition is tried at least once, even with a limit of
    // zero.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool PortInUse(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // With SO_REUSEADDR, old connections in TIME_WAIT do not make the port look taken, while a
  // listener still makes bind() fail.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool taken = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
  ::close(fd);
  return taken;
}

bool AcceptsConnections(int port) {
  const int fd = ConnectLoopback(static_cast<uint16_t>(port));
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool ProcessRunning(pid_t pid) {
  const std::string fields = StatFields(pid, nullptr);
  return !fields.empty() && fields[0] != 'Z';
}

std::vector<pid_t> ChildrenNamed(pid_t parent, const std::string& name) {
  std::vector<pid_t> found;
  for (const pid_t pid : AllProcesses()) {
    std::string command;
    std::istringstream fields(StatFields(pid, &command));
    char state = 0;
    pid_t ppid = 0;
    // State and parent pid are the first two fields after the name. The kernel cuts names to 15
    // characters, so a longer `name` would not match.
    if (fields >> state >> ppid && ppid == parent && command == name) found.push_back(pid);
  }
  return found;
}

}  // namespace quorvex::test
