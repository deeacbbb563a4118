// libFuzzer target: service bytes as the client receives them. The first byte chooses the
// path: a sealed body opened with DecryptPayload and read as an account or connection
// response, the same for "main.dat", or the JSON readers directly (deeper coverage).

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/payload.h"
#include "service/json_util.h"
#include "service/remote_config.h"
#include "service/service_records.h"

namespace {

void ReadResponse(const std::string& text) {
  Json::Value document;
  if (!quorvex::ParseJsonObject(text, document)) return;
  (void)quorvex::ReadAccountInfo(document);
  (void)quorvex::ReadNotice(document);
  (void)quorvex::ReadAdverts(document);
  (void)quorvex::ReadConnectParams(document);
  (void)quorvex::JsonText(document, "message");
  (void)quorvex::JsonText(document, "share");
  (void)quorvex::ListServers(quorvex::ReadRegionMap(document));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  quorvex::CRemoteConfig config;
  switch (data[0] % 4) {
    case 0:
      ReadResponse(quorvex::DecryptPayloadWithKey(bytes, "Rf7MwT2dQpHz9VsN"));
      break;
    case 1:
      (void)quorvex::ReadRemoteConfig(bytes, config);  // a sealed "main.dat"
      break;
    case 2:
      ReadResponse(bytes);
      break;
    default:
      // Plain JSON sealed first, so that the "main.dat" reader sees parsable documents too.
      (void)quorvex::ReadRemoteConfig(quorvex::EncryptPayloadWithKey(bytes, "Rf7MwT2dQpHz9VsN"), config);
      (void)quorvex::Base64Decode(bytes);
      break;
  }
  return 0;
}
