#pragma once
// liblinks.so loaded at run time from the program's own folder, as the client does, with
// its exports resolved by name.

#include <string>

#include "links/links.h"

namespace engine_exports {
using InitializeSSAFunction = decltype(&::InitializeSSA);
using StartLocalSocksServiceFunction = decltype(&::StartLocalSocksService);
using StopLocalSocksServiceFunction = decltype(&::StopLocalSocksService);
using GetLocalSocksServicePortFunction = decltype(&::GetLocalSocksServicePort);
using SetSSServerFunction = decltype(&::SetSSServer);
using GetUploadTrafficFunction = decltype(&::GetUploadTraffic);
using GetDownloadTrafficFunction = decltype(&::GetDownloadTraffic);
using GetConnectionCountFunction = decltype(&::GetConnectionCount);
using GetLatencyFunction = decltype(&::GetLatency);
using IsChaCha20DisabledFunction = decltype(&::IsChaCha20Disabled);
}  // namespace engine_exports

struct EngineLibrary {
  engine_exports::InitializeSSAFunction InitializeSSA = nullptr;
  engine_exports::StartLocalSocksServiceFunction StartLocalSocksService = nullptr;
  engine_exports::StopLocalSocksServiceFunction StopLocalSocksService = nullptr;
  engine_exports::GetLocalSocksServicePortFunction GetLocalSocksServicePort = nullptr;
  engine_exports::SetSSServerFunction SetSSServer = nullptr;
  engine_exports::GetUploadTrafficFunction GetUploadTraffic = nullptr;
  engine_exports::GetDownloadTrafficFunction GetDownloadTraffic = nullptr;
  engine_exports::GetConnectionCountFunction GetConnectionCount = nullptr;
  engine_exports::GetLatencyFunction GetLatency = nullptr;
  engine_exports::IsChaCha20DisabledFunction IsChaCha20Disabled = nullptr;

  // Loads "liblinks.so" from `folder`; on failure *error says why.
  bool Load(const std::string& folder, std::string* error);

 private:
  void* handle_ = nullptr;
};

// Folder of the running program with a trailing "/".
std::string ExecutableDirectory();
