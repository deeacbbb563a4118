#pragma once
// The engine's listening socket (one CSSManager per process), its accept thread, and the
// connection threads that serve one accepted connection each.

#include <atomic>
#include <cstdint>

#include "net/socket_base.h"

enum ListenerError : int32_t {
  kListenerOk = 0,
  kListenerBindFailed = 1,
  kListenerSocketFailed = 2,
  kListenerListenFailed = 3,
  kListenerThreadFailed = 4,
};

class CListener : public CSocketBase {
 public:
  ~CListener() override;
};

class CSSManager : public CListener {
 public:
  // Binds 127.0.0.1:port (moving upward on a busy port while tryNextPort is set), listens
  // and starts the accept thread. On success *boundPort is the port bound.
  bool Open(uint16_t port, uint16_t* boundPort);
  // Closes the listening socket; the accept thread then ends. False when it was closed.
  bool Close();
  bool IsOpen() const { return listenSocket_.load() != kInvalidSocket; }
  int32_t LastError() const { return lastError_; }

  bool tryNextPort = true;
  int32_t bindAttempts = 100;

 private:
  static void* AcceptThread(void* self);
  std::atomic<int> listenSocket_{kInvalidSocket};
  int32_t lastError_ = kListenerOk;
};

CSSManager& Listener();

// Number of connection threads currently registered.
size_t ConnectionThreadCount();
