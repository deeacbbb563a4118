// libFuzzer target: the VMess share link of a connection answer. The first byte chooses
// between the link as received and a link built around the bytes as its JSON.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/payload.h"
#include "service/vmess_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  quorvex::CVmessProfile profile;
  if (data[0] & 1) {
    (void)quorvex::ParseVmessLink("vmess://" + quorvex::Base64Encode(bytes), profile);
  } else {
    (void)quorvex::ParseVmessLink(bytes, profile);
  }
  return 0;
}
