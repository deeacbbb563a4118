#pragma once
// The one privoxy child of this process and the PAC server beside it: their start, their
// end, and what ChangeSystemProxy needs to know about them.

#include <string>

#include "privoxy_config.h"

namespace quorvex::sysproxy {

// Stops a proxy started earlier, writes the private folder, starts privoxy and the PAC server;
// true once privoxy's listen port accepts connections and the PAC server listens. On failure
// nothing is left running or on disk.
bool StartProxy(const ProxyRequest& request);

// What a running proxy listens on. False (and the remains of a proxy that died are cleared)
// when none runs.
struct RunningProxy {
  std::string listen_host;
  int listen_port = 0;
  std::string pac_path;
  std::string folder;  // private to this run; removed when the proxy stops
};
bool CurrentProxy(RunningProxy& proxy);

// Serves `pac` from the PAC server of the running proxy and returns its http:// URL; "" when
// no proxy runs.
std::string ServePac(const std::string& pac);

}  // namespace quorvex::sysproxy

// Stops the proxy and the PAC server and removes the proxy's folder; what stop_proxy in libsysproxy-stop.so calls.
// Exported from libsysproxy.so under this internal name only for that library.
extern "C" __attribute__((visibility("default"))) void quorvex_sysproxy_stop(void);
