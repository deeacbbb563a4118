// quorvex-cli tunnel: runs the engine's local SOCKS service against one server given on
// the command line, until interrupted; with --whole-machine, every program's traffic goes
// through it by way of quorvex-netd.

#include <signal.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "cli_command.h"
#include "common/files.h"
#include "control/engine_binding.h"
#include "control/machine_tunnel.h"
#include "links/wire_names.h"

namespace {

// The array's length is deduced from the argument, so a table can grow without changes here. Names
// are joined as "a, b, c" for the error messages.
template <size_t N>
std::string NameList(const char* const (&names)[N]) {
  std::string list;
  for (const char* known : names) list += std::string(list.empty() ? "" : ", ") + known;
  return list;
}

// Reads the whole file and cuts line breaks only at its end; any inside the content stay part of
// the password.
bool ReadPasswordFile(const std::string& path, std::string* password, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = "cannot read the password file " + path;
    return false;
  }
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // One line: a trailing line break is not part of the password.
  while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.pop_back();
  // Checked after the trimming, so a file holding nothing but line breaks also counts as empty.
  if (content.empty()) {
    *error = "the password file " + path + " is empty";
    return false;
  }
  *password = content;
  return true;
}

// Accepts plain decimal digits only, so signs and spaces are refused. *port is written only on
// success.
bool ParsePort(const std::string& text, bool allowZero, uint16_t* port) {
  // At most five digits keeps stoul from throwing or overflowing: "99999" still converts and is
  // then refused by the range check below.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned long value = std::stoul(text);
  if (value > 65535 || (!allowZero && value == 0)) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

// The result doubles as the exit code, so callers can return it directly.
int Fail(const std::string& message) {
  std::fprintf(stderr, "quorvex-cli tunnel: %s\n", message.c_str());
  return 2;
}

void PrintCounters() {
  using namespace quorvex;
  // The counters are the low 32 bits of the totals.
  std::printf("upload %u bytes, download %u bytes, connections %llu, latency %d ms\n", bound::GetUploadTraffic(),
              bound::GetDownloadTraffic(), static_cast<unsigned long long>(bound::GetConnectionCount()),
              bound::GetLatency());
  // Flushed at once, because stdout is buffered in blocks when it goes to a pipe or file.
  std::fflush(stdout);
}

}  // namespace

// Checks every option and reads the password before the engine is loaded, so a typing mistake
// starts nothing. Then it starts the SOCKS service, sets the server, optionally redirects the
// machine's traffic, and waits for signals. SIGUSR1 prints the counters; SIGINT or SIGTERM ends
// the run.
int RunTunnelCommand(int argc, char** argv) {
  static const char* const kOptions[] = {"--server",         "--method", "--password-file", "--protocol",
                                         "--protocol-param", "--obfs",   "--obfs-param",    "--port"};
  // Options without a default read as empty strings later on, so one empty() test covers both a
  // missing option and an empty value.
  std::map<std::string, std::string> options = {{"--protocol", "origin"}, {"--obfs", "plain"}, {"--port", "0"}};
  bool wholeMachine = false;
  for (int i = 0; i < argc; ++i) {
    std::string option = argv[i];
    // Tested before the list of known names so that the user learns the reason. "--password-file"
    // passes, since the first comparison is exact and the second needs the equals sign.
    if (option == "--password" || option.rfind("--password=", 0) == 0)
      return Fail("a password on the command line is visible to every user (ps); use --password-file");
    if (option == "--whole-machine") {
      wholeMachine = true;
      continue;
    }
    if (!links::AcceptsName(kOptions, option)) return Fail("unknown option " + option);
    if (i + 1 >= argc) return Fail(option + " needs a value");
    // The next argument is taken as the value whatever it looks like, and a repeated option keeps
    // its last value.
    options[option] = argv[++i];
  }

  const std::string server = options["--server"];
  // Splits at the last colon: "example.net:8388" gives host "example.net" and port 8388. A colon
  // in first place would mean an empty host and is refused.
  auto colon = server.rfind(':');
  uint16_t serverPort = 0, localPort = 0;
  if (server.empty() || colon == std::string::npos || colon == 0 ||
      !ParsePort(server.substr(colon + 1), false, &serverPort))
    return Fail("--server HOST:PORT is required (port 1-65535)");
  const std::string host = server.substr(0, colon);
  // Zero is allowed here, unlike for the server; the port in use is asked from the engine after
  // the start.
  if (!ParsePort(options["--port"], true, &localPort)) return Fail("--port must be 0-65535");
  const std::string method = options["--method"];
  if (method.empty()) return Fail("--method is required; one of: " + NameList(links::kCipherMethods));
  if (!links::AcceptsName(links::kCipherMethods, method))
    return Fail("unknown method \"" + method + "\"; one of: " + NameList(links::kCipherMethods));
  if (!links::AcceptsName(links::kProtocolPlugins, options["--protocol"]))
    return Fail("unknown protocol \"" + options["--protocol"] + "\"; one of: " + NameList(links::kProtocolPlugins));
  if (!links::AcceptsName(links::kObfsPlugins, options["--obfs"]))
    return Fail("unknown obfs \"" + options["--obfs"] + "\"; one of: " + NameList(links::kObfsPlugins));
  if (options["--password-file"].empty()) return Fail("--password-file F is required");
  std::string password, error;
  if (!ReadPasswordFile(options["--password-file"], &password, &error)) return Fail(error);

  using namespace quorvex;
  const std::string folder = ExecutableDir();
  if (!BindEngine(folder) || !EngineBound()) return Fail("cannot load the engine " + folder + "liblinks.so");
  bound::InitializeSS(folder);
  // Compares the first eight letters without regard to case, so longer names such as
  // "chacha20-ietf" are caught too.
  if (bound::IsChaCha20Disabled() && strncasecmp(method.c_str(), "chacha20", 8) == 0)
    return Fail("ChaCha20 is not available on this system");

  // Signals are taken synchronously below, so the engine's threads never see them.
  sigset_t signals;
  // sigwait needs these signals blocked, and threads inherit the mask of the thread that creates
  // them, so this has to come before the service starts.
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // Whole-machine mode lets exactly the server's address out directly: the engine must
  // connect to that address, not to whatever the name resolves to later.
  std::string serverAddress = host;
  // Without whole-machine mode the host goes to the engine as typed.
  if (wholeMachine && !ResolveServerIpv4(host, &serverAddress)) return Fail("no IPv4 address found for " + host);

  if (!bound::StartLocalSocksService(localPort)) return Fail("the local SOCKS service did not start");
  bound::SetSSServer(serverAddress, serverPort, password, method, options["--protocol"], options["--protocol-param"],
                     options["--obfs"], options["--obfs-param"]);
  // Read back from the engine, because with "--port 0" this line is how the caller learns the
  // port.
  std::printf("socks port %d\n", bound::GetLocalSocksServicePort());
  std::fflush(stdout);
  // Declared in both modes, since the shutdown below calls Stop either way.
  CMachineTunnel machine;
  if (wholeMachine) {
    const std::string failure = machine.Start(serverAddress, serverPort,
                                              static_cast<uint16_t>(bound::GetLocalSocksServicePort()), {});
    // An empty text means success. On failure the service is stopped here, because this return
    // skips the shutdown at the end.
    if (!failure.empty()) {
      bound::StopLocalSocksService();
      return Fail(failure);
    }
    std::printf("whole-machine mode on\n");
    std::fflush(stdout);
  }

  for (;;) {
    int signal = 0;
    // A failed wait ends the loop as an interrupt does, so the shutdown still runs.
    if (sigwait(&signals, &signal) != 0) break;
    if (signal == SIGUSR1) {
      PrintCounters();
      continue;
    }
    break;
  }
  // The machine's traffic stops going to the engine before the engine goes away.
  machine.Stop();
  bound::StopLocalSocksService();
  PrintCounters();
  std::printf("stopped\n");
  // Being interrupted is the normal way to end, so it counts as success.
  return 0;
}
