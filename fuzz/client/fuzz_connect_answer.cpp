// libFuzzer target: the answer to a connection request as the connect worker reads it — the
// document, its connection parameters, the VMess share link inside, and the core
// configuration written from it. The first byte chooses between a sealed body and the
// document in the clear.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/payload.h"
#include "control/vmess_core.h"
#include "service/json_util.h"
#include "service/service_records.h"
#include "service/vmess_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string text = (data[0] & 1) ? quorvex::DecryptPayload(bytes) : bytes;
  Json::Value document;
  if (!quorvex::ParseJsonObject(text, document)) return 0;
  const quorvex::CConnectParams params = quorvex::ReadConnectParams(document);
  quorvex::CVmessProfile profile;
  if (quorvex::ParseVmessLink(params.vmess, profile)) (void)quorvex::BuildCoreConfig(profile);
  return 0;
}
