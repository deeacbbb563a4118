/*
 * Runs the real demo service for the client tests and gives them its surroundings: temporary
 * folders, certificates, ports, data files and environment variables. A started service is a child
 * process that talks to the test through files in its own folder: Start() polls the port file, and
 * the code and request queries read the service's files anew on each call. Certificates are made
 * on first use and shared by the whole test process. Destructors remove the folders, stop the
 * child and restore the variables.
 */
#include "test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "service/json_util.h"

namespace quorvex::test {
namespace fs = std::filesystem;
namespace {

// A file that cannot be opened reads as empty text; Start() relies on this while the port file
// does not exist yet.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waiting for the service to write its port file: a readiness poll, bounded.
constexpr auto kStartLimit = std::chrono::seconds(15);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

}  // namespace

TempFolder::TempFolder(const std::string& tag) {
  std::string pattern = (fs::temp_directory_path() / ("quorvex-" + tag + "-XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so it needs a writable string that ends with them;
  // the slash is added only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern + "/";
}

TempFolder::~TempFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

int RunShell(const std::string& command, std::string* output) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  const int status = ::pclose(pipe);
  if (output != nullptr) *output = text;
  // An exit status of 3 is returned as 3; a shell ended by a signal has none and gives -1, as does
  // a failed popen.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const TestCertificates& Certificates() {
  static TempFolder folder("ca");
  static const TestCertificates certificates = [] {
    const std::string d = folder.Path();
    // The demo scripts' throw-away CA and server certificate, plus a second CA that signed
    // nothing, for the untrusted-server cases.
    const std::string command = "bash -c 'source \"" THROWAWAY_CA_SCRIPT "\" && make_throwaway_ca \"" + d +
                                "\"' && cd '" + d +
                                "' && openssl req -x509 -config ca.cnf -extensions v3_ca -newkey ec -pkeyopt "
                                "ec_paramgen_curve:prime256v1 -nodes -keyout other.key -out other.pem -days 1 "
                                "-subj '/CN=Some other CA'";
    if (RunShell(command + " >/dev/null 2>&1") != 0) std::abort();
    return TestCertificates{d + "ca.pem", d + "server.pem", d + "server.key", d + "other.pem"};
  }();
  return certificates;
}

DemoService::~DemoService() { Stop(); }

bool DemoService::Start(const std::string& data, const std::vector<std::string>& extra) {
  const TestCertificates& certificates = Certificates();
  const std::string port_file = folder_.Path() + "port";
  std::vector<std::string> args = {DEMO_SERVICE_BINARY,
                                   "--cert",
                                   certificates.server_cert,
                                   "--key",
                                   certificates.server_key,
                                   "--data",
                                   data.empty() ? ShippedDemoData() : data,
                                   "--port-file",
                                   port_file,
                                   "--codes-file",
                                   folder_.Path() + "codes.txt",
                                   "--request-log",
                                   folder_.Path() + "requests.log"};
  args.insert(args.end(), extra.begin(), extra.end());
  const std::string log = folder_.Path() + "service.log";
  pid_ = ::fork();
  if (pid_ < 0) return false;
  // The child must end in execv or _exit. _exit skips the destructors and exit handlers copied
  // from the test process, which could otherwise delete folders still in use there.
  if (pid_ == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  const auto limit = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < limit) {
    const std::string text = ReadAll(port_file);
    if (!text.empty()) {
      port_ = std::atoi(text.c_str());
      return port_ > 0;
    }
    int status = 0;
    // Notices a service that died early instead of waiting out the full 15 seconds. waitpid has
    // reaped it, so pid_ is cleared and Stop() cannot signal a number that may belong to another
    // process.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  Stop();
  return false;
}

void DemoService::Stop() {
  // kill with -1 or 0 would reach far more than the service: every process that may be signalled,
  // or the whole process group. The check also makes a repeated Stop() do nothing.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

// Later lines win: after "x 111" and "x 222" the result for x is 222. An address without a code
// gives an empty string.
std::string DemoService::LastCode(const std::string& email) const {
  std::istringstream lines(ReadAll(folder_.Path() + "codes.txt"));
  std::string who, code, last;
  while (lines >> who >> code) {
    if (who == email) last = code;
  }
  return last;
}

std::string DemoService::LastRequest(const std::string& route) const {
  const std::vector<std::string> requests = Requests(route);
  return requests.empty() ? std::string() : requests.back();
}

std::vector<std::string> DemoService::Requests(const std::string& route) const {
  std::istringstream lines(ReadAll(folder_.Path() + "requests.log"));
  std::string line;
  std::vector<std::string> bodies;
  while (std::getline(lines, line)) {
    Json::Value entry;
    if (ParseJsonObject(line, entry) && JsonText(entry, "route") == route) bodies.push_back(JsonText(entry, "body"));
  }
  return bodies;
}

std::string DemoService::Log() const { return ReadAll(folder_.Path() + "service.log"); }

std::string ShippedDemoData() { return DEMO_DATA_FILE; }

std::string DataWithAccounts(const std::string& folder, const std::vector<std::string>& accounts) {
  std::string data = ReadAll(ShippedDemoData());
  const std::string marker = "\"accounts\": [";
  const size_t at = data.find(marker);
  if (at == std::string::npos) std::abort();
  std::string added;
  for (const std::string& account : accounts) added += account + ",";
  // Every added account ends in a comma, so the text goes in front of the shipped ones: accounts A
  // and B give [A,B, and then the old list, which must not be empty for the JSON to stay valid.
  data.insert(at + marker.size(), added);
  const std::string path = folder + "demo-data.json";
  std::ofstream(path) << data;
  const fs::path shipped = fs::path(ShippedDemoData()).parent_path();
  fs::copy(shipped / "images", fs::path(folder) / "images", fs::copy_options::recursive);
  fs::copy(shipped / "update", fs::path(folder) / "update", fs::copy_options::recursive);
  return path;
}

int UnusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and bind lets the system choose one; getsockname then reads back
  // which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  // had_ keeps a variable that was set but empty apart from one that was not set, which the
  // destructor must remove again. The old value is copied because setenv may invalidate the
  // pointer from getenv.
  if (const char* old = std::getenv(name)) {
    had_ = true;
    old_ = old;
  }
  ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    ::setenv(name_.c_str(), old_.c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

}  // namespace quorvex::test
