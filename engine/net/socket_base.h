#pragma once
// CSocketBase: the socket primitives every connection object inherits. Timeouts are whole
// seconds: 0 calls the socket function without waiting, -1 waits without limit, n waits
// at most n seconds for the socket to become ready.

#include <sys/socket.h>

#include <cstdint>

#include "platform/platform_socket.h"

class CSocketBase {
 public:
  CSocketBase() = default;
  explicit CSocketBase(int socket) : socket_(socket) {}
  virtual ~CSocketBase() = default;
  CSocketBase(const CSocketBase&) = delete;
  CSocketBase& operator=(const CSocketBase&) = delete;

  // 1 when one byte was read (the byte in *value), else 0.
  virtual int ReadByte(int socket, int* value, int timeout);
  // which: 0 both, 1 receive, 2 send.
  virtual void SetTimeouts(int socket, int seconds, int which);
  // Bytes received (> 0); 0 when the wait timed out; -1 when the peer closed, on an error
  // or when the wait failed.
  virtual int Receive(int socket, void* buffer, int capacity, int timeout);
  virtual int ReceiveFrom(int socket, void* buffer, int capacity, sockaddr* from, socklen_t* fromLength, int timeout);
  // Bytes sent; fewer than `length` when the wait timed out; -1 on an error.
  virtual int SendAll(int socket, const void* data, int length, int timeout);
  virtual int SendTo(int socket, const void* data, int length, const sockaddr* to, socklen_t toLength, int timeout);

  int Socket() const { return socket_; }

 protected:
  int socket_ = kInvalidSocket;
};

inline int SecondsToMs(int timeout) { return timeout < 0 ? -1 : timeout * 1000; }
