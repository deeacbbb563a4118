// quorvex-cli connect, ping, check-update, status and restore-proxy: the connection control
// of the window client without windows.

#include "connect_commands.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "account_context.h"
#include "connect_arguments.h"
#include "common/files.h"
#include "common/settings.h"
#include "control/connection_control.h"
#include "control/engine_binding.h"
#include "control/latency_test.h"
#include "control/leftovers.h"
#include "control/machine_tunnel.h"
#include "control/system_proxy.h"
#include "control/tunnel_record.h"
#include "control/update_check.h"
#include "control/vmess_core.h"
#include "service/local_settings.h"
#include "startup_commands.h"

namespace quorvex::cli {
namespace {

constexpr int kRateIntervalSeconds = 3;
// A disconnect asks the service first (up to its request time-out), then tears down.
constexpr int kDisconnectWaitMs = 30000;
// With a limit of 30000 ms this gives at most 300 polls.
constexpr int kDisconnectPollMs = 100;

// Outcomes of the connect workers, handed from their threads to the command's thread the way
// the window receives UM_CONNECT_RESULT.
class ResultQueue {
 public:
  // The returned sink holds a pointer to this queue, so the queue must outlive every worker that
  // may still post.
  CConnectionControl::ResultSink Sink() {
    return [this](std::unique_ptr<TaskResult> result) {
      std::lock_guard<std::mutex> guard(lock_);
      results_.push_back(std::move(result));
      arrived_.notify_all();
    };
  }
  // Blocks without a time limit and does not notice a worker that ends silently. Use it only for a
  // request that is sure to post an outcome; otherwise use WaitWhile.
  std::unique_ptr<TaskResult> Wait() {
    std::unique_lock<std::mutex> guard(lock_);
    arrived_.wait(guard, [this] { return !results_.empty(); });
    return Take();
  }
  // The next outcome, or null once the workers have ended without one (an answer that
  // starts nothing ends its worker silently).
  std::unique_ptr<TaskResult> WaitWhile(CConnectionControl& control) {
    for (;;) {
      const bool running = control.WorkersRunning();  // read before looking: a worker posts, then ends
      std::unique_lock<std::mutex> guard(lock_);
      if (!results_.empty()) return Take();
      if (!running) return nullptr;
      // The wait is bounded because a worker that ends without posting notifies nobody; its end is
      // seen when the loop asks WorkersRunning again, at most about 100 ms later.
      arrived_.wait_for(guard, std::chrono::milliseconds(100));
    }
  }
  std::unique_ptr<TaskResult> TryTake() {
    std::lock_guard<std::mutex> guard(lock_);
    return results_.empty() ? nullptr : Take();
  }

 private:
  // The caller must hold lock_ and have checked that the queue is not empty.
  std::unique_ptr<TaskResult> Take() {
    std::unique_ptr<TaskResult> result = std::move(results_.front());
    results_.pop_front();
    return result;
  }
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<std::unique_ptr<TaskResult>> results_;
};

// Divides by 1024 until the value drops below it or the unit is GiB: 1023 gives "1023 B", 1536
// gives "1.5 KiB", and 5 TiB stays "5120.0 GiB". Plain bytes get no decimal.
std::string Amount(double bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB"};
  int unit = 0;
  while (bytes >= 1024 && unit < 3) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof(text), unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

// A killed client leaves the user's proxy settings saved and maybe a core running; both are
// put right before anything else touches them (never what a running client holds).
LeftoverResult PutRightLeftoversAndSay(const std::string& dir, CDesktopProxy& desktop, bool verbose) {
  // The result goes back to the caller because the commands differ: connect stops only when
  // another client holds the tunnel, while restore-proxy also fails when the restore does. Silence
  // about an empty result keeps connect's output short.
  const LeftoverResult result = PutRightLeftovers(dir, desktop);
  if (result == LeftoverResult::kRestored) std::printf("Your desktop proxy settings were restored.\n");
  if (result == LeftoverResult::kRestoreFailed)
    std::printf("Your saved desktop proxy settings could not be written back; they are kept for the next try.\n");
  if (result == LeftoverResult::kNothingLeft && verbose) std::printf("Nothing to restore.\n");
  std::fflush(stdout);
  return result;
}

constexpr char kBlockHoldsText[] =
    "The kill switch holds: nothing leaves the machine but to the server, the local network (if allowed) and "
    "DHCP until you disconnect (quorvex-cli disconnect) or restore (quorvex-cli restore-proxy).";

std::string HolderText(const std::string& dir) {
  ConnectionRecord running;
  // The tunnel can be held without a readable record, for instance while the other client is still
  // connecting, so the text then names no process.
  if (!ReadLiveConnectionRecord(dir, running)) return "another quorvex client of this installation holds the tunnel";
  return "another quorvex client of this installation is connected (" + running.client + ", pid " +
         std::to_string(running.pid) + ", " + running.protocol + " server " + running.server_id + ", " +
         ModeText(running) + ")";
}

// The reaction's own message comes first. The general text covers only the two codes for a request
// that got no usable answer; with any other code and an empty message nothing is printed.
void PrintReaction(const ConnectReaction& reaction, int32_t code) {
  if (!reaction.show_message) return;
  if (!reaction.message.empty())
    std::printf("%s\n", reaction.message.c_str());
  else if (code == kNetworkFailure || code == kLocalFailure)
    std::printf("The connection request failed: the service could not be reached or gave no usable answer.\n");
  std::fflush(stdout);
}

// `http_port`: the running tunnel's HTTP proxy to point programs at, 0 without one (or in
// whole-machine mode, which carries every program without a proxy setting).
std::string DesktopProxyText(CDesktopProxy& desktop, int http_port = 0) {
  // Checked before reading, since settings that Quorvex does not manage say nothing about the
  // tunnel. The user then gets the address to enter by hand, provided a port was passed.
  if (!desktop.Managed()) {
    std::string text = "not changed (your desktop's proxy settings are not managed by Quorvex)";
    if (http_port > 0)
      text += "; set your programs' proxy to http://127.0.0.1:" + std::to_string(http_port) +
              ", or connect with --whole-machine to carry every program's traffic";
    return text;
  }
  DesktopProxySettings settings;
  if (!desktop.Read(settings)) return "not available (no desktop proxy settings on this system)";
  if (settings.mode == "manual") {
    std::string text = "manual";
    // std::pair deduces its types by value, so both literals become const char* and the two pairs
    // share one type, which the braced list needs. A scheme with an empty host is left out.
    for (const auto& [scheme, endpoint] : {std::pair{"http", &settings.http}, std::pair{"https", &settings.https}})
      if (!endpoint->host.empty())
        text += std::string(", ") + scheme + " " + endpoint->host + ":" + std::to_string(endpoint->port);
    return text;
  }
  if (settings.mode == "auto") return "automatic, " + settings.autoconfig_url;
  return settings.mode;
}

// Fills the set that RunUntilStopped later waits on, so the blocked signals and the awaited ones
// are the same. A signal that arrives between the two stays pending and is not lost.
void BlockStopSignals(sigset_t& signals) {
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Closing the terminal that runs connect must switch the tunnel off like Ctrl-C.
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGQUIT);
  // Blocked before any thread starts, so every thread inherits the mask and the signals are
  // taken only by sigtimedwait below.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

// Waits for SIGINT, SIGTERM, SIGHUP or SIGQUIT (returned), printing the traffic every few
// seconds while the engine relays.
int RunUntilStopped(const sigset_t& signals, bool engine_counters, CConnectionControl& control) {
  // The starting values are read here, so the first line printed shows the rate since this call
  // and not since the tunnel came up.
  uint32_t last_up = bound::GetUploadTraffic(), last_down = bound::GetDownloadTraffic();
  for (;;) {
    timespec interval{kRateIntervalSeconds, 0};
    const int received = sigtimedwait(&signals, nullptr, &interval);
    // A time-out makes sigtimedwait return -1, so a positive value is a real signal number. The
    // interval doubles as the clock for the traffic lines.
    if (received > 0) return received;
    // Without engine counters the loop still wakes every interval but only goes back to waiting
    // for a signal.
    if (!engine_counters) continue;
    // The counters are 32 bits wide, and the unsigned subtraction below stays right across one
    // wrap: from 4294967000 to 704 gives 1000 bytes, or about 333 B/s over 3 seconds.
    const uint32_t up = bound::GetUploadTraffic(), down = bound::GetDownloadTraffic();
    std::printf("up %s/s down %s/s (total up %s, down %s)\n",
                Amount(static_cast<uint32_t>(up - last_up) / double(kRateIntervalSeconds)).c_str(),
                Amount(static_cast<uint32_t>(down - last_down) / double(kRateIntervalSeconds)).c_str(),
                Amount(up).c_str(), Amount(down).c_str());
    std::fflush(stdout);
    control.RecordTraffic(up, down);  // for quorvex-cli status in another terminal
    last_up = up;
    last_down = down;
  }
}

}  // namespace

int RunConnectCommand(int argc, char** argv) {
  ConnectArguments arguments;
  std::string problem;
  if (!ParseConnectArguments(std::vector<std::string>(argv, argv + argc), &arguments, &problem)) {
    std::fprintf(stderr, "quorvex-cli connect: %s\n", problem.c_str());
    return kExitUsage;
  }
  std::string server_id = arguments.server_id;
  sigset_t signals;
  // Must come before AccountContext, whose HTTP and libuv work may start threads. From here on
  // Ctrl-C does not interrupt the sign-in or the connect; it stays pending, and the first
  // RunUntilStopped returns it at once, so the tunnel is taken down again in the regular way.
  BlockStopSignals(signals);

  AccountContext context;
  const std::string& dir = context.dir();
  std::unique_ptr<CDesktopProxy> desktop = CreateDesktopProxy();
  // Runs before any network use, so that requests do not meet proxy settings left pointing at a
  // dead client. A failed restore is only reported here and the connect goes on.
  if (PutRightLeftoversAndSay(dir, *desktop, false) == LeftoverResult::kHeldByAnother)
    return Fail(HolderText(dir) + "; end it first (quorvex-cli disconnect)");
  // The empty Options select the saved account, so connect never prompts for a password.
  if (!context.LoadRemoteConfig() || !SignInAsAsked(context, Options{})) return kExitFailure;

  BindEngine(dir);
  bound::InitializeSS(dir);
  // Needs the completed sign-in, because the default depends on the account's group.
  if (server_id.empty()) server_id = DefaultServerId(context.session().account_info.group);

  // Declared before control so that it is destroyed after it: the workers of control post into
  // this queue through the sink. For the same reason context, whose destructor shuts libcurl down,
  // precedes both.
  ResultQueue results;
  // Takes over the desktop proxy object; from here on the local pointer is null and
  // control.desktop() must be used.
  CConnectionControl control(dir, results.Sink(), std::move(desktop), "quorvex-cli");
  control.SetAccount(context.session().account, context.session().password);
  control.SetConnectUrl(context.config().connectURL);
  control.SetGlobalMode(arguments.global);
  // An address on the command line wins over the one in the local settings. All these setters run
  // before StartConnectWorker, so the worker starts with complete settings.
  control.SetMachineMode(arguments.whole_machine,
                         MachineTunnelOptions{arguments.allow_lan, arguments.block_when_down,
                                              arguments.tunnel_dns.empty()
                                                  ? ReadProfileValue(context.config_dir() + kLocalSettingsName,
                                                                     kConfigSection, kTunnelDnsKey)
                                                  : arguments.tunnel_dns});

  std::printf("Connecting to %s...\n", server_id.c_str());
  std::fflush(stdout);
  control.StartConnectWorker(kActionConnect, server_id);
  // WaitWhile and not Wait, because an answer that starts nothing posts no outcome and would block
  // the command for good.
  std::unique_ptr<TaskResult> outcome = results.WaitWhile(control);
  if (!outcome) {
    std::printf("The service's answer started nothing (no connection type this client knows).\n");
    return kExitFailure;
  }
  // Called on this thread, not in the worker; the worker only posts the result.
  ConnectReaction reaction = control.HandleConnectResult(*outcome);
  if (outcome->code != kTunnelUp) {
    PrintReaction(reaction, outcome->code);
    if (reaction.report_unusable) {
      control.ReportUnusableServer();
      // Waiting first means that any answer to the report is already queued, so TryTake need not
      // block and null simply means that none came.
      control.WaitForWorkers();
      if (std::unique_ptr<TaskResult> report = results.TryTake())
        PrintReaction(control.HandleConnectResult(*report), report->code);
    }
    control.WaitForWorkers();
    // A failed connect can leave the kill switch on after this process ends, so the user is told
    // why the network is shut and how to open it.
    if (control.machine_block_holds()) std::printf("%s\n", kBlockHoldsText);
    return kExitFailure;
  }

  ConnectionRecord record;
  ReadLiveConnectionRecord(dir, record);
  std::printf("connected %s server %s, HTTP proxy 127.0.0.1:%d, SOCKS port %d, %s\n", record.protocol.c_str(),
              server_id.c_str(), record.http_port, record.socks_port, ModeText(record).c_str());
  if (record.machine_mode)
    std::printf("Every program's traffic goes through the tunnel%s%s.\n",
                arguments.allow_lan ? " (the local network stays direct, except DNS)" : ", the local network included",
                record.block_holds ? "; nothing leaves the machine outside it until you disconnect" : "");
  std::printf("Desktop proxy: %s\n",
              DesktopProxyText(control.desktop(), record.machine_mode ? 0 : record.http_port).c_str());
  std::fflush(stdout);

  // Only the "ss" protocol is counted by the bound engine; for others the traffic lines and
  // RecordTraffic are skipped.
  const bool counters = record.protocol == "ss";
  int status = kExitSuccess;
  int stop_signal = RunUntilStopped(signals, counters, control);
  std::printf("Disconnecting...\n");
  std::fflush(stdout);
  // Asks the service to end the connection first. Only when that does not bring the tunnel down
  // does the local teardown below come into play.
  control.StartConnectWorker(kActionDisconnect, server_id);
  outcome = results.Wait();
  reaction = control.HandleConnectResult(*outcome);
  if (outcome->code != kTunnelDown) {
    PrintReaction(reaction, outcome->code);
    // Stays a failure even if the local teardown succeeds later, since the service did not confirm
    // the disconnect.
    status = kExitFailure;
    // A refused request keeps the tunnel until this program ends; with the terminal gone
    // (SIGHUP) nobody could end it later, so it ends now.
    const bool leaving = stop_signal == SIGHUP;
    // After a refusal the first stop signal is used up and a second one is needed, which also
    // replaces stop_signal for the teardown loop. SIGHUP skips this wait.
    if (control.tunnel_up() && !leaving) {
      std::printf("The tunnel stays up until quorvex-cli ends; press Ctrl-C again to end it.\n");
      std::fflush(stdout);
      stop_signal = RunUntilStopped(signals, counters, control);
    }
  }
  // Every retry puts the user's settings back or says why not; only Ctrl-\ (SIGQUIT) gives
  // them up and ends everything anyway.
  while (control.tunnel_up()) {
    const bool drop = stop_signal == SIGQUIT;
    if (control.LocalTeardown(drop) == TeardownResult::kDown) break;
    std::printf("%s\nPress Ctrl-C to try again, or Ctrl-\\ to end anyway and leave the desktop proxy as it is.\n",
                kDesktopRestoreFailedText);
    std::fflush(stdout);
    stop_signal = RunUntilStopped(signals, counters, control);
  }
  // Lets the workers finish before the final state is printed and the objects they use are
  // destroyed.
  control.WaitForWorkers();
  std::printf("disconnected\nDesktop proxy: %s\n", DesktopProxyText(control.desktop()).c_str());
  return status;
}

int RunPingCommand(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, false, options)) return kExitUsage;
  AccountContext context;
  if (!context.LoadRemoteConfig() || !SignInAsAsked(context, options)) return kExitFailure;
  std::vector<CServerItem> servers;
  // Copies the items, so the sort below reorders only this list and leaves the session's regions
  // as they are.
  for (const CListedServer& listed : ListServers(context.session().regions)) servers.push_back(listed.item);
  CLatencyTest test(nullptr);
  test.Run(servers);
  // The results are read only after every measurement has ended, so the table is built from a
  // finished set.
  test.Wait();
  const std::map<std::string, LatencyEntry> results = test.Results();
  // Stable, so servers with equal latency keep the order of the service's list. The lookups use
  // at(), which throws on an unknown id, so the test must hold an entry for each listed server.
  std::stable_sort(servers.begin(), servers.end(), [&](const CServerItem& a, const CServerItem& b) {
    return results.at(a.serverid).round_trip_ms < results.at(b.serverid).round_trip_ms;
  });
  std::printf("%-8s %-28s %-16s %8s  %s\n", "server", "name", "address", "latency", "method");
  for (const CServerItem& server : servers) {
    const LatencyEntry& entry = results.at(server.serverid);
    std::printf("%-8s %-28s %-16s %6ums  %s\n", server.serverid.c_str(), server.servername.c_str(),
                server.serverip.c_str(), entry.round_trip_ms, PingMethodName(entry.method));
  }
  return kExitSuccess;
}

int RunCheckUpdateCommand(int argc, char**) {
  if (argc != 0) return kExitUsage;
  AccountContext context;
  if (!context.LoadRemoteConfig()) return kExitFailure;
  const UpdateCheckResult result = CheckForUpdate(context.dir(), context.config());
  // Printed ahead of every outcome below, so refused names show up even when everything else is
  // current.
  for (const std::string& name : result.refused)
    std::printf("refused: %s (a name outside the program folder)\n", name.c_str());
  // Must precede the check of result.written: for a package installation the description file does
  // not decide the outcome, and differences count as success.
  if (result.package_installation) {
    std::printf("%s\n", result.update_pending ? kPackageUpdateText : "Everything is current.");
    for (const std::string& name : result.differing) std::printf("  differs: %s\n", name.c_str());
    return kExitSuccess;
  }
  // Fails even when nothing is pending. The differing names go to stderr here, as the file that
  // should list them is not there.
  if (!result.written) {
    std::fprintf(stderr, "quorvex-cli check-update: %s%s could not be written%s\n", context.dir().c_str(),
                 kUpdateDescriptionFile, result.update_pending ? "; the updater cannot run without it" : "");
    for (const std::string& name : result.differing) std::fprintf(stderr, "  differs: %s\n", name.c_str());
    return kExitFailure;
  }
  if (!result.update_pending) {
    std::printf("Everything is current.\n");
    return kExitSuccess;
  }
  std::printf("%zu file(s) differ from the current release (written to %s%s):\n", result.differing.size(),
              context.dir().c_str(), kUpdateDescriptionFile);
  for (const std::string& name : result.differing) std::printf("  %s\n", name.c_str());
  // A pending update is also a success; the exit status tells only whether the check worked.
  return kExitSuccess;
}

int RunStatusCommand(int argc, char**) {
  if (argc != 0) return kExitUsage;
  AccountContext context;
  const std::string& dir = context.dir();
  // Reads the saved account without contacting the service, so status also works offline. A
  // restored file may hold settings but no account, hence the second test.
  if (context.RestoreSavedAccount() && !context.session().account.empty())
    std::printf("account:       %s (saved)\n", context.session().account.c_str());
  else
    std::printf("account:       none saved\n");
  ConnectionRecord record;
  const bool live = ReadLiveConnectionRecord(dir, record);
  if (live)
    std::printf("connection:    connected, %s server %s, %s, HTTP proxy 127.0.0.1:%d, SOCKS port %d (%s, pid %d)\n",
                record.protocol.c_str(), record.server_id.c_str(), ModeText(record).c_str(),
                record.http_port, record.socks_port, record.client.c_str(), record.pid);
  else
    std::printf("connection:    not connected\n");
  // Three cases: a live whole-machine tunnel shows its recorded switch, a block without such a
  // tunnel is reported as left behind, and otherwise no line is printed.
  if (live && record.machine_mode)
    std::printf("kill switch:   %s\n", record.block_holds ? "on: nothing leaves the machine outside the tunnel until "
                                                            "you disconnect or restore"
                                                          : "off");
  else if (MachineBlockHolds())  // left by a connect that failed or a client that was killed
    std::printf("kill switch:   on, the tunnel is down: nothing leaves the machine until you disconnect or restore "
                "(quorvex-cli disconnect or restore-proxy)\n");
  // Zero traffic prints nothing, as with a connection whose client records no counters.
  if (live && record.traffic_up + record.traffic_down > 0)
    std::printf("traffic:       up %s, down %s\n", Amount(double(record.traffic_up)).c_str(),
                Amount(double(record.traffic_down)).c_str());
  std::unique_ptr<CDesktopProxy> desktop = CreateDesktopProxy();
  std::printf("desktop proxy: %s\n",
              DesktopProxyText(*desktop, live && !record.machine_mode ? record.http_port : 0).c_str());
  PrintStartupSettings(context.config_dir());
  return kExitSuccess;
}

int RunRestoreProxyCommand(int argc, char**) {
  if (argc != 0) return kExitUsage;
  // Takes the folder directly instead of building an AccountContext, since restoring needs neither
  // libcurl, the keyring nor an account.
  const std::string dir = ExecutableDir();
  std::unique_ptr<CDesktopProxy> desktop = CreateDesktopProxy();
  // The proxy settings come first; if another client holds the tunnel or they cannot be written
  // back, the command ends before the machine's network is touched.
  switch (PutRightLeftoversAndSay(dir, *desktop, true)) {
    case LeftoverResult::kHeldByAnother:
      return Fail(HolderText(dir) + "; disconnect it instead (quorvex-cli disconnect)");
    case LeftoverResult::kRestoreFailed:
      return kExitFailure;
    default:
      break;
  }
  // Whole-machine mode of a killed client: the helper gave the network back when that
  // client ended, except a kill switch, which stays until asked.
  std::string error;
  switch (GiveMachineNetworkBack(&error)) {
    case NetworkBackResult::kGivenBack:
      std::printf("The machine's network is given back (whole-machine mode and its kill switch are off).\n");
      return kExitSuccess;
    case NetworkBackResult::kNoHelper:
      return kExitSuccess;  // without the helper no rule of whole-machine mode is set
    default:
      return Fail("whole-machine mode could not be switched off: " + error);
  }
}

int RunDisconnectCommand(int argc, char**) {
  if (argc != 0) return kExitUsage;
  const std::string dir = ExecutableDir();
  ConnectionRecord running;
  // A missing live record does not prove that the machine is free: a kill switch may remain, and
  // another client may hold the tunnel without a record yet. Both are checked before anything is
  // lifted.
  if (!ReadLiveConnectionRecord(dir, running)) {
    // A kill switch left by a failed connect or a killed client: disconnecting lifts it
    // (not one that a client of this installation is connecting under right now).
    if (MachineBlockHolds()) {
      if (TunnelHeldElsewhere(dir)) return Fail(HolderText(dir) + "; end it first");
      std::string error;
      // Here a missing helper counts as failure, unlike in restore-proxy, because a block was just
      // found and would still be in force.
      if (GiveMachineNetworkBack(&error) != NetworkBackResult::kGivenBack)
        return Fail("the kill switch could not be lifted: " + error);
      std::printf("not connected; the kill switch is lifted and the machine's network given back\n");
      return kExitSuccess;
    }
    std::printf("not connected\n");
    return kExitSuccess;
  }
  // The client that holds the tunnel switches it off itself (the user's settings go back).
  if (!AskHolderToDisconnect(dir)) return Fail("the connected client (pid " + std::to_string(running.pid) +
                                                     ") could not be asked to disconnect");
  // The request only asks; the other process does the teardown, so this command must watch for the
  // result.
  std::printf("Asked %s (pid %d) to disconnect...\n", running.client.c_str(), running.pid);
  std::fflush(stdout);
  for (int waited_ms = 0; waited_ms < kDisconnectWaitMs; waited_ms += kDisconnectPollMs) {
    // Success is judged by the release of the tunnel, not by the answer to the request, so it is
    // reported only once the holder has let go.
    if (!TunnelHeldElsewhere(dir)) {
      std::printf("disconnected\n");
      return kExitSuccess;
    }
    ::usleep(kDisconnectPollMs * 1000);
  }
  // Giving up ends only the waiting: the request is not withdrawn, and the other client may still
  // disconnect later.
  return Fail("the connected client did not disconnect within " + std::to_string(kDisconnectWaitMs / 1000) + " s");
}

}  // namespace quorvex::cli
