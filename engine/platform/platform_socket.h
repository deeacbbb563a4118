#pragma once
// Linux socket primitives behind the engine's socket classes. Waits use poll, since
// select cannot watch descriptors >= 1024. Timeouts are in milliseconds; a negative
// timeout waits without limit.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <string>

constexpr int kInvalidSocket = -1;

// 1 ready, 0 time-out, -1 error.
int WaitReadable(int fd, int timeoutMs);
int WaitWritable(int fd, int timeoutMs);
// Waits for a connect in progress on a non-blocking socket; true when it succeeded. With
// `watched`, false as soon as that socket is shut down both ways or reset (the local
// program the connect is for is gone, or its relay is being stopped).
bool WaitConnected(int fd, int timeoutMs, int watched = -1);
// Whether `fd` is shut down both ways or reset, without waiting.
bool SocketHungUp(int fd);

// Receives exactly `length` bytes into `buffer`. Before each wait for more it asks
// `nextWaitMs` how long to wait; 0 or less gives up. False when the peer closed, on an
// error, or on giving up.
bool ReceiveExact(int fd, uint8_t* buffer, int length, const std::function<int()>& nextWaitMs);

void CloseSocket(int& fd);
void SetNoDelay(int fd);

// Dotted text of an IPv4 address in network order, and the reverse (false when the text
// is not a dotted IPv4 address).
std::string Ipv4ToText(uint32_t addressNetworkOrder);
bool TextToIpv4(const std::string& text, uint32_t* addressNetworkOrder);

// Raises the soft descriptor limit to the hard limit (one thread per connection and up
// to 8192 gateway channels need more than the usual 1024).
void RaiseDescriptorLimit();
