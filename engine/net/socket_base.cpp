/*
 * Moves bytes over sockets the caller passes in, keeping no state between calls. Each transfer
 * uses MSG_DONTWAIT, so blocking happens only in WaitReadable and WaitWritable, under the caller's
 * timeout. The stream calls try the socket first and wait only if it would block, while the
 * datagram calls wait first unless the timeout is 0.
 */
#include "net/socket_base.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>

namespace {
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }
}  // namespace

int CSocketBase::ReadByte(int socket, int* value, int timeout) {
  unsigned char byte = 0;
  // Timeout, close and error all become 0 here, and *value stays untouched.
  if (Receive(socket, &byte, 1, timeout) != 1) return 0;
  *value = byte;
  return 1;
}

void CSocketBase::SetTimeouts(int socket, int seconds, int which) {
  if (which < 0 || which > 2) return;
  timeval tv{seconds, 0};
  if (which == 0 || which == 1) setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  if (which == 0 || which == 2) setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

int CSocketBase::Receive(int socket, void* buffer, int capacity, int timeout) {
  // Try first without waiting: on a busy relay the data is usually there already, and
  // this saves a poll per read.
  for (;;) {
    ssize_t n = recv(socket, buffer, capacity, MSG_DONTWAIT);
    if (n > 0) return static_cast<int>(n);
    // An orderly close becomes -1 because 0 already means nothing arrived in time.
    if (n == 0) return -1;
    if (errno == EINTR) continue;
    if (!WouldBlock(errno)) return -1;
    if (timeout == 0) return 0;
    int ready = WaitReadable(socket, SecondsToMs(timeout));
    if (ready <= 0) return ready;
    n = recv(socket, buffer, capacity, MSG_DONTWAIT);
    if (n > 0) return static_cast<int>(n);
    // Readiness is only a hint: if the data is gone again, this counts as a timeout.
    if (n < 0 && WouldBlock(errno)) return 0;
    return -1;
  }
}

int CSocketBase::ReceiveFrom(int socket, void* buffer, int capacity, sockaddr* from, socklen_t* fromLength,
                             int timeout) {
  if (timeout != 0) {
    int ready = WaitReadable(socket, SecondsToMs(timeout));
    if (ready <= 0) return ready;
  }
  ssize_t n = recvfrom(socket, buffer, capacity, MSG_DONTWAIT, from, fromLength);
  // An empty datagram also yields 0, the same as none arriving.
  if (n >= 0) return static_cast<int>(n);
  return WouldBlock(errno) ? 0 : -1;
}

int CSocketBase::SendAll(int socket, const void* data, int length, int timeout) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  int sent = 0;
  while (sent < length && socket != kInvalidSocket) {
    // MSG_NOSIGNAL: a closed peer must end this connection, not the host process.
    ssize_t n = send(socket, bytes + sent, length - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
      sent += static_cast<int>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (!WouldBlock(errno)) return -1;
    if (timeout == 0) return -1;
    // Each wait gets the full timeout again, so it bounds a stall, not the whole send: at 5
    // seconds, a peer draining a little every 4 keeps the loop going.
    int ready = WaitWritable(socket, SecondsToMs(timeout));
    if (ready == 0) return sent;
    if (ready < 0) return -1;
  }
  return sent;
}

int CSocketBase::SendTo(int socket, const void* data, int length, const sockaddr* to, socklen_t toLength, int timeout) {
  if (timeout != 0) {
    int ready = WaitWritable(socket, SecondsToMs(timeout));
    if (ready <= 0) return ready == 0 ? 0 : -1;
  }
  ssize_t n = sendto(socket, data, length, MSG_DONTWAIT | MSG_NOSIGNAL, to, toLength);
  return n < 0 ? -1 : static_cast<int>(n);
}
