/*
 * Picks a local TCP port by parsing the kernel's socket tables as text and testing candidates one
 * after another against the ports found; the result is a snapshot, as nothing is bound or reserved
 * here.
 */
#include "platform/platform_ports.h"

#include <fstream>
#include <sstream>

std::set<uint16_t> ParseTcpTable(const std::string& table) {
  std::set<uint16_t> ports;
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);  // column titles
  while (std::getline(lines, line)) {
    // "  0: 0100007F:411A 00000000:0000 0A ..." : the port follows the first ':' of the
    // second column, in hexadecimal.
    std::istringstream fields(line);
    std::string slot, local;
    if (!(fields >> slot >> local)) continue;
    // For 0100007F:411A the digits behind the last colon, 411A, are read in base 16 and give port
    // 16666.
    auto colon = local.rfind(':');
    if (colon == std::string::npos) continue;
    // stoul throws when no hexadecimal digits follow or the number overflows; catching it inside
    // the loop drops that row alone.
    try {
      unsigned long port = std::stoul(local.substr(colon + 1), nullptr, 16);
      if (port <= 0xFFFF) ports.insert(static_cast<uint16_t>(port));
    } catch (...) {
      continue;
    }
  }
  return ports;
}

std::set<uint16_t> ReadUsedTcpPorts() {
  std::set<uint16_t> ports;
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream file(path);
    if (!file) continue;
    std::stringstream content;
    content << file.rdbuf();
    std::set<uint16_t> tablePorts = ParseTcpTable(content.str());
    ports.insert(tablePorts.begin(), tablePorts.end());
  }
  return ports;
}

uint16_t FindFreeLocalPort(uint16_t first, int count) {
  std::set<uint16_t> used = ReadUsedTcpPorts();
  if (used.empty()) return first;
  for (int i = 0; i < count; ++i) {
    auto candidate = static_cast<uint16_t>(first + i);
    if (!used.count(candidate)) return candidate;
  }
  return 0;
}
