// A stand-in for the client in its own process, for what a test cannot do in its own:
//   sysproxy_helper start SOCKS_PORT LISTEN_PORT PAC   start the proxy from a worker thread,
//       print "started 1" (or 0) and wait to be killed
//   sysproxy_helper settings                          print "read R write W": the results of
//       reading the desktop proxy settings and writing them back (GIO reads its schema
//       folders once per process)

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "sysproxy/desktop_proxy.h"

namespace {

int Start(int socksPort, int listenPort, const char* pac) {
  void* library = dlopen(SYSPROXY_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return 2;
  using StartFunction = int (*)(int, const char*, int, const char*, const char*, const char*, int, const char*);
  auto start = reinterpret_cast<StartFunction>(dlsym(library, "start_privoxy"));
  if (start == nullptr) return 2;
  int started = 0;
  std::thread worker([&] { started = start(5, "127.0.0.1", socksPort, "", "", "127.0.0.1", listenPort, pac); });
  worker.join();
  std::printf("started %d\n", started);
  std::fflush(stdout);
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "start" && argc == 5) return Start(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
  if (command == "settings" && argc == 2) {
    auto desktop = quorvex::CreateDesktopProxy();
    quorvex::DesktopProxySettings settings;
    bool read = desktop->Read(settings);
    bool written = desktop->Write(settings);
    std::printf("read %d write %d\n", read ? 1 : 0, written ? 1 : 0);
    return 0;
  }
  std::fprintf(stderr, "usage: sysproxy_helper start SOCKS_PORT LISTEN_PORT PAC | settings\n");
  return 2;
}
