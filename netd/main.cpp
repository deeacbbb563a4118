// quorvex-netd: the root helper of whole-machine mode. See netd_server.h and
// nft_network_control.h.

#include <grp.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "netd_server.h"
#include "nft_network_control.h"
#include "request_handler.h"

namespace {

// Set by the signal handler and read by Server::Run on each pass; volatile keeps the compiler from
// caching the value.
volatile int stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }

// A problem goes to standard error with exit code 2; null means help was asked for, which goes to
// standard output with 0.
int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "quorvex-netd: %s\n", problem);
  std::fprintf(problem ? stderr : stdout,
               "usage: quorvex-netd [--group NAME] [--allow-uid UID]...    or: quorvex-netd --restore\n"
               "Runs as root. Sets up and takes down Quorvex's whole-machine mode for the local\n"
               "users that may ask: root, members of the group (default \"quorvex\"), and each\n"
               "--allow-uid. Listens on %s (QUORVEX_NETD_SOCKET names another path).\n"
               "At start it removes what an earlier run left; a kill switch that holds stays\n"
               "until a client sends \"restore\" (quorvex-netd --restore does that).\n",
               netd::kDefaultSocketPath);
  return problem ? 2 : 0;
}

bool ParseUid(const char* text, uid_t* uid) {
  // Digits only, so a sign or a space is refused, and at most ten of them, so strtoull cannot
  // overflow.
  if (!*text || std::strlen(text) > 10 || std::strspn(text, "0123456789") != std::strlen(text)) return false;
  const unsigned long long value = std::strtoull(text, nullptr, 10);
  // 4294967295 is -1 as a uid_t, the value PeerIdentity holds before it is filled in; 4294967294
  // is the largest id accepted.
  if (value >= 0xFFFFFFFFull) return false;
  *uid = static_cast<uid_t>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string groupName = "quorvex";
  netd::AccessPolicy policy;
  bool restoreOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help") return Usage(nullptr);
    if (option == "--restore") {
      restoreOnly = true;
    } else if (option == "--group" && i + 1 < argc) {
      groupName = argv[++i];
    } else if (option == "--allow-uid" && i + 1 < argc) {
      uid_t uid = 0;
      if (!ParseUid(argv[++i], &uid)) return Usage("--allow-uid needs a number");
      policy.allowedUids.push_back(uid);
    } else {
      return Usage(("unknown option " + option).c_str());
    }
  }
  // Checked after the options, so --help works for any user.
  if (geteuid() != 0) return Usage("must run as root");
  if (const struct group* entry = getgrnam(groupName.c_str())) {
    policy.allowedGroup = entry->gr_gid;
  } else {
    // allowedGroup stays empty here, so IsAllowed skips the group test.
    std::fprintf(stderr, "quorvex-netd: there is no group %s: only root%s may ask\n", groupName.c_str(),
                 policy.allowedUids.empty() ? "" : " and the users of --allow-uid");
  }

  netd::NftNetworkControl control;
  if (restoreOnly) {
    // False lifts the kill switch too, which RemoveLeftovers below leaves in place.
    control.TakeDown(false);
    std::printf("network given back\n");
    return 0;
  }
  // Without this, writing to a child that has already exited, as RunProgram may do, would end the
  // helper instead of failing with EPIPE.
  signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  // Runs before Listen, so the cleanup cannot remove a mode that a client has just asked for.
  control.RemoveLeftovers();
  netd::RequestHandler handler(control, policy);
  netd::Server server(handler, control);
  std::string error;
  if (!server.Listen(netd::SocketPath(), &error)) {
    std::fprintf(stderr, "quorvex-netd: %s\n", error.c_str());
    return 1;
  }
  std::printf("quorvex-netd listening on %s\n", netd::SocketPath().c_str());
  // Into a pipe or file the line would otherwise wait in the buffer while Run loops.
  std::fflush(stdout);
  server.Run(&stopRequested);
  handler.Shutdown();
  return 0;
}
