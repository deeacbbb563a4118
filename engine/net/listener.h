#pragma once
// The engine's listening socket (one CSSManager per process) and its accept thread, which
// hands each accepted connection to a connection thread (net/connection_threads.h).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "net/accept_session.h"
#include "net/connection_threads.h"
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
  // Stops the accept thread and returns once it has ended and every connection thread has
  // left the listening socket, which is closed then, so a following Open never shares
  // anything with them. False when nothing was open.
  bool Close();
  // True while an accept thread serves (it ends on its own when accept fails).
  bool IsOpen() const;
  int32_t LastError() const { return lastError_; }

  bool tryNextPort = true;
  int32_t bindAttempts = 100;
  // How long a connection thread waits in accept for its next connection; applies from
  // the next Open.
  std::chrono::milliseconds connectionThreadIdle = kConnectionThreadIdle;

 private:
  static void* AcceptThread(void* session);
  mutable std::mutex lock_;
  std::shared_ptr<AcceptSession> session_;
  int32_t lastError_ = kListenerOk;
};

CSSManager& Listener();
