#pragma once
// One opening of the local service: its listening socket, on which the accept thread and
// the connection threads between two connections wait. The socket is closed only when the
// last of them has left it and the accept thread has ended, so its number cannot pass to
// another socket while a thread may still wait on it.

#include <atomic>
#include <condition_variable>
#include <mutex>

class AcceptSession {
 public:
  explicit AcceptSession(int socket) : fd_(socket) {}
  AcceptSession(const AcceptSession&) = delete;
  AcceptSession& operator=(const AcceptSession&) = delete;

  // Taken before each wait on the socket and given back after it; false once the session
  // stops (nothing was taken then).
  bool Enter();
  void Leave();
  // The listening socket; valid between Enter and Leave.
  int Socket() const { return fd_; }

  bool Stopping();
  // Wakes every thread waiting on the socket (a shut-down listener fails their accept and
  // poll) and lets no new one in. The accept thread may still wait elsewhere: whoever
  // stops the session wakes it too.
  void BeginStop();
  // Returns once every thread has left the socket and the accept thread has ended; the
  // socket is closed then.
  void WaitClosed();
  // Called by the accept thread as it ends, also when a failed accept ends it.
  void AcceptThreadEnded();

  // True until the accept thread ends.
  std::atomic<bool> serving{true};

 private:
  void BeginStopLocked();
  void CloseIfUnusedLocked();

  std::mutex lock_;
  std::condition_variable closed_;
  int fd_;
  bool stop_ = false;
  int users_ = 0;
  bool acceptThreadRunning_ = true;
};
