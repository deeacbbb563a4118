/*
 * Finds the folder of the running program and binds the engine's exports from the shared library
 * there. The function pointers may be called only after Load has returned true.
 */
#include "engine_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

std::string ExecutableDirectory() {
  char path[PATH_MAX] = {};
  ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  // Without a readable /proc link the current directory stands in.
  if (length <= 0) return "./";
  std::string full(path, length);
  // Keeps the slash: "/opt/app/tool" gives "/opt/app/".
  return full.substr(0, full.rfind('/') + 1);
}

bool EngineLibrary::Load(const std::string& folder, std::string* error) {
  std::string path = folder + "liblinks.so";
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    *error = dlerror();
    return false;
  }
  // A missing export does not end the loop of lookups, so *error names the last one missing.
  bool ok = true;
  auto resolve = [&](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle_, name));
    if (!function) {
      *error = std::string("liblinks.so lacks ") + name;
      ok = false;
    }
  };
  resolve(InitializeSSA, "InitializeSSA");
  resolve(StartLocalSocksService, "StartLocalSocksService");
  resolve(StopLocalSocksService, "StopLocalSocksService");
  resolve(GetLocalSocksServicePort, "GetLocalSocksServicePort");
  resolve(SetSSServer, "SetSSServer");
  resolve(GetUploadTraffic, "GetUploadTraffic");
  resolve(GetDownloadTraffic, "GetDownloadTraffic");
  resolve(GetConnectionCount, "GetConnectionCount");
  resolve(GetLatency, "GetLatency");
  resolve(IsChaCha20Disabled, "IsChaCha20Disabled");
  return ok;
}
