// quorvex-netd's request reader from arbitrary bytes, as a connecting process sends them:
// split into lines, each parsed; an accepted request must format to a line that parses
// back to the same request and holds only the bytes a request may hold.

#include <cstddef>
#include <cstdint>
#include <string>

#include "netd/request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netd::LineReader reader;
  // Two reads, split where the input says, as a stream socket may deliver them.
  const size_t split = size ? data[0] % (size + 1) : 0;
  reader.Feed(reinterpret_cast<const char*>(data), split);
  reader.Feed(reinterpret_cast<const char*>(data) + split, size - split);
  std::string line;
  while (reader.Next(&line)) {
    if (line.size() >= netd::kMaxRequestBytes) __builtin_trap();
    netd::Request request;
    std::string error;
    if (!netd::ParseRequest(line, &request, &error)) {
      if (error.empty()) __builtin_trap();
      continue;
    }
    const std::string formatted = netd::FormatRequest(request);
    for (char c : formatted)
      if (c == '\n' || c == '"' || c == ';' || c == '{' || c == '}' || c == '/') __builtin_trap();
    if (!netd::IsValidInterfaceName(request.tunName)) __builtin_trap();
    netd::Request again;
    if (!netd::ParseRequest(formatted, &again, &error) || netd::FormatRequest(again) != formatted) __builtin_trap();
  }
  return 0;
}
