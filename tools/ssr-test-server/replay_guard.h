#pragma once
// Server-wide memory of (client id, connection id) pairs seen in first packets: a pair
// seen twice is a replayed or mis-counted first packet. Also the time-stamp window.

#include <cstdint>
#include <string>

namespace ssrts {

// False (with `why`) when this client id has used this connection id before.
bool RememberConnection(const uint8_t clientId[4], uint32_t connectionId, std::string& why);
// False (with `why`) when `timestamp` is more than a day away from now.
bool CheckTimestamp(uint32_t timestamp, std::string& why);

}  // namespace ssrts
