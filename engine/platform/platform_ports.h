#pragma once
// Which local TCP ports are in use, from the kernel's connection tables.

#include <cstdint>
#include <set>
#include <string>

// Local ports of every row of /proc/net/tcp and /proc/net/tcp6 (listening included).
// Empty when the tables cannot be read.
std::set<uint16_t> ReadUsedTcpPorts();

// Local ports of the rows of one table in the /proc/net/tcp format.
std::set<uint16_t> ParseTcpTable(const std::string& table);

// The first candidate of first..first+count-1 that no row uses; 0 when all are busy.
// When the tables cannot be read the first candidate is taken without a check.
uint16_t FindFreeLocalPort(uint16_t first, int count);
