#include "control/vmess_core.h"

#include <json/value.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <mutex>

#include "common/files.h"
#include "control/core_process.h"
#include "control/icmp_pinger.h"
#include "control/port_holder.h"
#include "control/tunnel_record.h"
#include <unistd.h>
#include "service/json_util.h"

namespace quorvex {
namespace {

// The core reads the configuration only while it starts; after this it is deleted so that the
// server's user id does not stay on disk.
// v2ray opens its port well within a second; a loaded machine may take longer.
constexpr auto kCoreStartWait = std::chrono::milliseconds(5000);
// How often the start looks for the core's listening port or its end.
constexpr auto kCoreStartPoll = std::chrono::milliseconds(20);
// v2ray closes its listeners and connections on SIGTERM; this bounds how long that may take.
constexpr auto kCoreStopGrace = std::chrono::milliseconds(3000);
// The core's user record needs an e-mail (a label for its statistics); it is never sent.
constexpr char kCoreUserEmail[] = "core@quorvex.invalid";

std::string LauncherPath(const std::string& program_dir) { return program_dir + "quorproxy/quorlink"; }
// The core's run folder, where the launcher reads "config.json": "quorproxy/" of the user's
// tunnel state (the programs' own "quorproxy/" for a folder installation).
std::string CoreFolder(const std::string& program_dir) {
  const std::string state = TunnelStateDir(program_dir);
  // A folder installation ships its "quorproxy/"; a user's state folder gets one when needed.
  if (state != program_dir) CreateFolders(state + "quorproxy/");
  return state + "quorproxy/";
}
std::string ConfigPath(const std::string& program_dir) { return CoreFolder(program_dir) + "config.json"; }
std::string PidPath(const std::string& program_dir) { return CoreFolder(program_dir) + "core.pid"; }

// The launcher as /proc/PID/exe names it: symbolic links in the program folder's path resolved.
std::string ResolvedLauncher(const std::string& program_dir) {
  const std::string launcher = LauncherPath(program_dir);
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(launcher.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : launcher;
}

// The core is one per machine (its SOCKS port is fixed): starts and stops from different
// worker threads take turns, and the child this process started is remembered so that it
// can be reaped even after it ended on its own (then its executable can no longer be read).
std::mutex& CoreLock() {
  static std::mutex lock;
  return lock;
}
pid_t started_core = -1;  // guarded by CoreLock()

std::string WithoutBlanks(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; }), text.end());
  return text;
}

Json::Value StringArray(std::initializer_list<const char*> items) {
  Json::Value array(Json::arrayValue);
  for (const char* item : items) array.append(item);
  return array;
}

Json::Value SocksInbound() {
  Json::Value inbound(Json::objectValue);
  inbound["tag"] = "proxy";
  inbound["port"] = std::to_string(kCoreSocksPort);  // the core accepts the port as text
  inbound["listen"] = "127.0.0.1";
  inbound["protocol"] = "socks";
  inbound["sniffing"]["enabled"] = true;
  inbound["sniffing"]["destOverride"] = StringArray({"http", "tls"});
  Json::Value& settings = inbound["settings"];
  settings["auth"] = "noauth";
  settings["udp"] = true;
  settings["ip"] = Json::nullValue;
  settings["address"] = Json::nullValue;
  settings["clients"] = Json::nullValue;
  inbound["streamSettings"] = Json::nullValue;
  return inbound;
}

Json::Value VmessOutbound(const CVmessProfile& profile) {
  const std::string host = WithoutBlanks(profile.host);
  Json::Value outbound(Json::objectValue);
  outbound["tag"] = "proxy";
  outbound["protocol"] = "vmess";
  Json::Value user(Json::objectValue);
  user["id"] = profile.id;
  user["alterId"] = profile.aid;
  user["email"] = kCoreUserEmail;
  user["security"] = profile.security;
  Json::Value server(Json::objectValue);
  server["address"] = profile.add;
  server["port"] = profile.port;
  server["users"].append(user);
  Json::Value& settings = outbound["settings"];
  settings["vnext"].append(server);
  settings["servers"] = Json::nullValue;
  settings["response"] = Json::nullValue;

  Json::Value& stream = outbound["streamSettings"];
  stream["network"] = profile.net;
  stream["security"] = profile.tls;
  if (profile.tls.empty()) {
    stream["tlsSettings"] = Json::nullValue;
  } else {
    stream["tlsSettings"]["allowInsecure"] = false;
    stream["tlsSettings"]["serverName"] = host;
  }
  for (const char* unused : {"tcpSettings", "kcpSettings", "httpSettings", "quicSettings"}) {
    stream[unused] = Json::nullValue;
  }
  // Written whatever the network is: the core reads only the settings of the chosen network.
  stream["wsSettings"]["connectionReuse"] = true;
  stream["wsSettings"]["path"] = WithoutBlanks(profile.path);
  stream["wsSettings"]["headers"]["Host"] = host;
  outbound["mux"]["enabled"] = true;
  outbound["mux"]["concurrency"] = 8;
  return outbound;
}

Json::Value PlainOutbound(const char* tag, const char* protocol) {
  Json::Value outbound(Json::objectValue);
  outbound["tag"] = tag;
  outbound["protocol"] = protocol;
  Json::Value& settings = outbound["settings"];
  settings["vnext"] = Json::nullValue;
  settings["servers"] = Json::nullValue;
  settings["response"] = Json::nullValue;
  outbound["streamSettings"] = Json::nullValue;
  outbound["mux"] = Json::nullValue;
  return outbound;
}

Json::Value Routing() {
  Json::Value rule(Json::objectValue);
  rule["type"] = "field";
  rule["port"] = Json::nullValue;
  rule["ip"] = Json::nullValue;
  rule["domain"] = Json::nullValue;
  rule["inboundTag"] = StringArray({"api"});
  rule["outboundTag"] = "api";
  Json::Value routing(Json::objectValue);
  routing["domainStrategy"] = "IPIfNonMatch";
  routing["rules"].append(rule);
  return routing;
}

// Ends the core recorded in the pid file (ours or an earlier run's) and forgets it. False
// when a recorded core could not be ended (its record is kept for a later stop).
bool StopRecordedCore(const std::string& program_dir) {
  const std::string pid_file = PidPath(program_dir);
  const pid_t pid = ReadPidFile(pid_file);
  if (pid > 0 && EndProcessRunning(pid, ResolvedLauncher(program_dir), kCoreStopGrace) == EndResult::kStillAlive) {
    return false;
  }
  if (pid > 0 && pid == started_core) {
    // Our child that ended by itself earlier: collect it so that no zombie stays behind.
    WaitForChildExit(pid, std::chrono::milliseconds(0));
  }
  if (pid == started_core) started_core = -1;
  DeleteFileAt(pid_file);
  return true;
}

}  // namespace

std::string BuildCoreConfig(const CVmessProfile& profile) {
  Json::Value document(Json::objectValue);
  document["policy"] = Json::nullValue;
  document["log"]["access"] = "";
  document["log"]["error"] = "";
  document["log"]["loglevel"] = "none";
  document["inbounds"].append(SocksInbound());
  document["outbounds"].append(VmessOutbound(profile));
  document["outbounds"].append(PlainOutbound("direct", "freedom"));
  Json::Value block = PlainOutbound("block", "blackhole");
  block["settings"]["response"] = Json::Value(Json::objectValue);
  block["settings"]["response"]["type"] = "http";
  document["outbounds"].append(block);
  document["stats"] = Json::nullValue;
  document["api"] = Json::nullValue;
  document["dns"] = Json::nullValue;
  document["routing"] = Routing();
  return CompactJson(document);
}

bool WriteCoreConfig(const std::string& program_dir, const CVmessProfile& profile) {
  if (profile.add.empty() || profile.port <= 0 || profile.id.empty() || profile.security.empty()) return false;
  const std::string path = ConfigPath(program_dir);
  // A fresh file, readable by this user only: it holds the server's user id. Replacing an
  // older file keeps nothing of its permissions.
  DeleteFileAt(path);
  if (WriteFileText(path, BuildCoreConfig(profile), 0600) == 1) return true;
  DeleteFileAt(path);  // a partly written document must not be started
  return false;
}

CoreStartResult StartCore(const std::string& program_dir) {
  std::lock_guard<std::mutex> hold(CoreLock());
  CoreStartResult result;
  const std::string launcher = LauncherPath(program_dir);
  const std::string port_text = "127.0.0.1:" + std::to_string(kCoreSocksPort);
  const auto fail = [&](CoreStartResult::Outcome outcome, std::string message) {
    DeleteCoreConfig(program_dir);
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
  };
  // A core still recorded holds the SOCKS port, and its record would be lost when replaced.
  if (!StopRecordedCore(program_dir))
    return fail(CoreStartResult::kLocalFault, "A VMess core started earlier could not be ended.");
  if (!FileExists(launcher))
    return fail(CoreStartResult::kLocalFault, "The VMess core (" + launcher + ") is missing.");
  // Another proxy program on the port would receive the user's traffic in place of our core.
  if (const PortHolder holder = FindListener(kCoreSocksPort); holder.listening)
    return fail(CoreStartResult::kLocalFault, "Port " + port_text + ", which the VMess core needs, is in use by " +
                                                  DescribeHolder(holder) + ". Close it and connect again.");
  const pid_t pid = SpawnDetached(launcher, CoreFolder(program_dir),
                                  {"QUORVEX_CORE_PARENT=" + std::to_string(::getpid())});
  if (pid <= 0) return fail(CoreStartResult::kLocalFault, "The VMess core (" + launcher + ") could not be started.");
  started_core = pid;
  if (WriteFileText(PidPath(program_dir), std::to_string(pid) + "\n") != 1) {
    // A core that no later stop could find must not keep running (v2ray goes with the
    // launcher).
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    started_core = -1;
    return fail(CoreStartResult::kLocalFault, "The VMess core's record (" + PidPath(program_dir) +
                                                  ") could not be written.");
  }
  // The core has read its configuration once its SOCKS port accepts; waiting the whole
  // start time regardless would add two seconds to every VMess connect.
  const auto deadline = std::chrono::steady_clock::now() + kCoreStartWait;
  bool ended = false;
  while (!(ended = WaitForChildExit(pid, kCoreStartPoll)) && std::chrono::steady_clock::now() < deadline) {
    if (TcpConnectWithin("127.0.0.1", kCoreSocksPort, static_cast<int>(kCoreStartPoll.count()))) break;
  }
  DeleteCoreConfig(program_dir);
  if (ended) {
    // The exited child is already collected.
    started_core = -1;
    DeleteFileAt(PidPath(program_dir));
    // Our core could not bind because a program took the port in the meantime.
    if (const PortHolder holder = FindListener(kCoreSocksPort); holder.listening)
      return fail(CoreStartResult::kLocalFault, "Port " + port_text + ", which the VMess core needs, is in use by " +
                                                    DescribeHolder(holder) + ".");
    return fail(CoreStartResult::kRefused, "The VMess core refused the server's settings.");
  }
  const PortHolder holder = FindListener(kCoreSocksPort);
  if (!holder.listening || !IsProcessOrChildOf(holder.pid, pid)) {
    StopRecordedCore(program_dir);
    return fail(CoreStartResult::kLocalFault,
                holder.listening ? "Port " + port_text + ", which the VMess core needs, is in use by " +
                                       DescribeHolder(holder) + "."
                                 : "The VMess core did not open its port " + port_text + " in time.");
  }
  result.outcome = CoreStartResult::kStarted;
  return result;
}

void StopCore(const std::string& program_dir) {
  std::lock_guard<std::mutex> hold(CoreLock());
  StopRecordedCore(program_dir);
}

void DeleteCoreConfig(const std::string& program_dir) { DeleteFileAt(ConfigPath(program_dir)); }

}  // namespace quorvex
