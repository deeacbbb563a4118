/*
 * Writes each event as one line to stderr, holding a mutex through print and flush so that threads
 * cannot mix their lines.
 */
#include "server_log.h"

#include <cstdio>
#include <mutex>

namespace ssrts {

namespace {
std::mutex logLock;
}

void LogLine(const std::string& text) {
  std::lock_guard<std::mutex> hold(logLock);
  std::fprintf(stderr, "ssr-test-server: %s\n", text.c_str());
  std::fflush(stderr);
}

void LogConn(unsigned connection, const std::string& text) {
  LogLine("conn " + std::to_string(connection) + ": " + text);
}

}  // namespace ssrts
