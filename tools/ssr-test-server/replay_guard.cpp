/*
 * Keeps the connection ids seen per client id in one process-wide map under a lock, and compares
 * time stamps with the system clock.
 */
#include "replay_guard.h"

#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>

#include "bytes.h"

namespace ssrts {

namespace {
constexpr long kMaxClockSkewSeconds = 24 * 60 * 60;
constexpr size_t kMaxRemembered = 100000;
std::mutex guardLock;
std::map<uint32_t, std::set<uint32_t>> seen;
size_t rememberedCount = 0;
}  // namespace

bool RememberConnection(const uint8_t clientId[4], uint32_t connectionId, std::string& why) {
  std::lock_guard<std::mutex> hold(guardLock);
  // Bounds memory by forgetting everything at once; a pair seen before the reset counts as new
  // again.
  if (rememberedCount >= kMaxRemembered) {
    seen.clear();
    rememberedCount = 0;
  }
  if (!seen[ReadLE32(clientId)].insert(connectionId).second) {
    why = "connection id " + std::to_string(connectionId) + " of client id " + HexText(clientId, 4) + " used twice";
    return false;
  }
  ++rememberedCount;
  return true;
}

bool CheckTimestamp(uint32_t timestamp, std::string& why) {
  // Subtracting as signed long keeps the direction: a stamp five seconds old gives -5, where
  // unsigned arithmetic would wrap. A difference of exactly 86400 either way still passes.
  long difference = static_cast<long>(timestamp) - static_cast<long>(static_cast<uint32_t>(std::time(nullptr)));
  if (difference > kMaxClockSkewSeconds || difference < -kMaxClockSkewSeconds) {
    why = "time stamp " + std::to_string(timestamp) + " is " + std::to_string(difference) + " s away from now";
    return false;
  }
  return true;
}

}  // namespace ssrts
