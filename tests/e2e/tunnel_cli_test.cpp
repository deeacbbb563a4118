// quorvex-cli tunnel as a user runs it: the engine loaded from the program's folder, a
// real ss-server, and curl speaking SOCKS 4, 4a, 5 and 5 with a host name.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/loopback.h"

namespace {

// readlink adds no terminator, so the string is built from the returned length. The result keeps
// its final slash: /build/tests/e2e gives /build/tests/. If readlink fails the result is empty,
// and Cli() becomes a relative name.
std::string ProgramFolder() {
  char path[PATH_MAX] = {};
  ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  std::string full(path, length > 0 ? length : 0);
  return full.substr(0, full.rfind('/') + 1);
}

std::string Cli() { return ProgramFolder() + "quorvex-cli"; }

// Owns a file under /tmp that lives as long as the object, so it must outlive the process that
// reads it.
class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    // mkstemp replaces the X characters in place, which is why this is a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/quorvex-e2e-XXXXXX";
    int fd = mkstemp(name);
    close(fd);
    path_ = name;
    // The temporary stream is flushed and closed at the end of this statement, so a process
    // started afterwards sees the whole content.
    std::ofstream(path_) << content;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Runs a command to its end and returns its standard output; *status gets the exit code.
std::string RunToEnd(const std::vector<std::string>& argv, int* status) {
  ChildProcess process;
  if (!process.Start(argv, "/dev/null")) {
    *status = -1;
    return "";
  }
  // No command is expected to print this marker, so the wait ends with the output or after 20
  // seconds.
  process.WaitForLine("\x01never", std::chrono::milliseconds(20000));  // reads to the end
  *status = process.Stop(SIGTERM);
  return process.Output();
}

// A loopback web page served by python's http.server.
class WebSite {
 public:
  WebSite() {
    char folder[] = "/tmp/quorvex-site-XXXXXX";
    folder_ = mkdtemp(folder);
    // The page is written before the server starts, so it exists for the first request.
    std::ofstream(folder_ + "/index.html") << "<p>through the tunnel</p>\n";
    port_ = FreeTcpPort();
    server_.Start(
        {"python3", "-m", "http.server", std::to_string(port_), "--bind", "127.0.0.1", "--directory", folder_},
        "/dev/null");
    // Python needs a moment before it listens. Up to 300 probes 10 ms apart give it about 3
    // seconds; if it never answers, the constructor still returns and the fetches fail later.
    for (int i = 0; i < 300; ++i) {
      int probe = ConnectLoopback(port_);
      if (probe >= 0) {
        close(probe);
        break;
      }
      usleep(10000);
    }
  }
  ~WebSite() {
    // The server stops before its folder goes, and the page is deleted first because rmdir removes
    // only an empty folder.
    server_.Stop(SIGTERM);
    std::remove((folder_ + "/index.html").c_str());
    rmdir(folder_.c_str());
  }
  uint16_t Port() const { return port_; }

 private:
  std::string folder_;
  uint16_t port_ = 0;
  ChildProcess server_;
};

TEST(TunnelCli, CurlFetchesThroughEverySocksVersion) {
  SsServer ss;
  ASSERT_TRUE(ss.Start("aes-256-cfb", "tunnel password"));
  WebSite site;
  // The file ends in a newline that the server's password lacks, so the tunnel works only if the
  // program strips it. The method is likewise given in capitals here and in lower case to the
  // server.
  TempFile password("tunnel password\n");
  ChildProcess tunnel;
  ASSERT_TRUE(
      tunnel.Start({Cli(), "tunnel", "--server", "127.0.0.1:" + std::to_string(ss.Port()), "--method", "AES-256-CFB",
                    "--password-file", password.Path(), "--port", std::to_string(FreeTcpPort())}));
  std::string line = tunnel.WaitForLine("socks port ", std::chrono::milliseconds(10000));
  ASSERT_FALSE(line.empty()) << tunnel.Output();
  // Skips the 11 characters of "socks port " and keeps the port as text.
  const std::string socks = "127.0.0.1:" + line.substr(11);
  const std::string page = "http://127.0.0.1:" + std::to_string(site.Port()) + "/index.html";
  // Plain --socks5 makes curl offer GSSAPI beside "no authentication"; --socks5-basic
  // offers user/password beside it instead.
  const std::vector<std::vector<std::string>> proxies = {{"--socks4", socks},
                                                         {"--socks4a", socks},
                                                         {"--socks5", socks},
                                                         {"--socks5-hostname", socks},
                                                         {"--socks5-basic", "--socks5", socks},
                                                         {"--socks5-basic", "--socks5-hostname", socks}};
  for (const auto& proxy : proxies) {
    // curl gives up after 10 seconds, before the 20-second wait in RunToEnd, so a stuck fetch ends
    // with curl's own exit code. -sS hides the progress meter but keeps error messages.
    std::vector<std::string> argv = {"curl", "-sS", "--max-time", "10"};
    argv.insert(argv.end(), proxy.begin(), proxy.end());
    argv.push_back(page);
    int status = 0;
    EXPECT_EQ(RunToEnd(argv, &status), "<p>through the tunnel</p>\n") << proxy[0] << " " << proxy[1];
    EXPECT_EQ(status, 0) << proxy[0] << " " << proxy[1];
  }
  // SIGUSR1 makes the running tunnel print its counters; both directions must be on the same line.
  kill(tunnel.Pid(), SIGUSR1);
  std::string counters = tunnel.WaitForLine("upload ", std::chrono::milliseconds(5000));
  EXPECT_NE(counters.find("download "), std::string::npos);
  // Stop comes before the search for "stopped", as that text is part of the shutdown output.
  EXPECT_EQ(tunnel.Stop(SIGINT), 0);
  EXPECT_NE(tunnel.Output().find("stopped"), std::string::npos);
}

// name becomes the test name, the word PWFILE in arguments stands for a real password file, and
// message is a piece of text that the error output must contain.
struct RefusedOptions {
  const char* name;
  std::vector<std::string> arguments;
  const char* message;
};

// gtest finds this by argument lookup and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const RefusedOptions& c, std::ostream* out) { *out << c.name; }

class TunnelCliRefuses : public ::testing::TestWithParam<RefusedOptions> {};

TEST_P(TunnelCliRefuses, BeforeAnythingStarts) {
  TempFile password("pw");
  std::vector<std::string> argv = {Cli(), "tunnel"};
  // The path of the temporary file is known only at run time, so the static case table holds a
  // placeholder that is swapped here.
  for (const std::string& argument : GetParam().arguments)
    argv.push_back(argument == "PWFILE" ? password.Path() : argument);
  ChildProcess process;
  char log[] = "/tmp/quorvex-e2e-err-XXXXXX";
  close(mkstemp(log));
  ASSERT_TRUE(process.Start(argv, log));
  // An empty result means the port line did not appear, so the options were refused before the
  // proxy opened. No server runs in this test.
  EXPECT_EQ(process.WaitForLine("socks port", std::chrono::milliseconds(3000)), "");
  EXPECT_EQ(process.Stop(SIGTERM), 2);
  // Read after Stop, when the program has ended and its error output is complete.
  std::ifstream errors(log);
  std::string text((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
  std::remove(log);
  EXPECT_NE(text.find(GetParam().message), std::string::npos) << text;
}

// Each case breaks one thing and keeps the other options valid, so the expected message can only
// come from that option. PasswordOnCommandLine expects the error to point to --password-file.
INSTANTIATE_TEST_SUITE_P(
    Options, TunnelCliRefuses,
    ::testing::Values(
        RefusedOptions{"UnknownMethod",
                       {"--server", "127.0.0.1:8388", "--method", "aes-512-cfb", "--password-file", "PWFILE"},
                       "unknown method \"aes-512-cfb\""},
        RefusedOptions{"UnknownProtocol",
                       {"--server", "127.0.0.1:8388", "--method", "rc4-md5", "--password-file", "PWFILE", "--protocol",
                        "auth_sha2"},
                       "unknown protocol \"auth_sha2\""},
        RefusedOptions{
            "UnknownObfs",
            {"--server", "127.0.0.1:8388", "--method", "rc4-md5", "--password-file", "PWFILE", "--obfs", "tls1.3"},
            "unknown obfs \"tls1.3\""},
        RefusedOptions{"PasswordOnCommandLine",
                       {"--server", "127.0.0.1:8388", "--method", "rc4-md5", "--password", "secret"},
                       "--password-file"},
        RefusedOptions{"MissingServerPort",
                       {"--server", "127.0.0.1", "--method", "rc4-md5", "--password-file", "PWFILE"},
                       "--server HOST:PORT"},
        RefusedOptions{"MissingPasswordFile",
                       {"--server", "127.0.0.1:8388", "--method", "rc4-md5", "--password-file", "/nonexistent/pw"},
                       "cannot read the password file"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
