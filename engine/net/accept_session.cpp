/*
 * Keeps a listening socket open until its last user is gone: a stop only sets a flag and shuts the
 * socket down, and whichever of Leave and AcceptThreadEnded finds nobody left closes it and wakes
 * WaitClosed.
 */
#include "net/accept_session.h"

#include <sys/socket.h>
#include <unistd.h>

#include "platform/platform_socket.h"

bool AcceptSession::Enter() {
  std::lock_guard<std::mutex> hold(lock_);
  if (stop_) return false;
  ++users_;
  return true;
}

void AcceptSession::Leave() {
  std::lock_guard<std::mutex> hold(lock_);
  --users_;
  CloseIfUnusedLocked();
}

bool AcceptSession::Stopping() {
  std::lock_guard<std::mutex> hold(lock_);
  return stop_;
}

void AcceptSession::BeginStop() {
  std::lock_guard<std::mutex> hold(lock_);
  BeginStopLocked();
}

void AcceptSession::WaitClosed() {
  std::unique_lock<std::mutex> hold(lock_);
  closed_.wait(hold, [this] { return fd_ == kInvalidSocket; });
}

void AcceptSession::AcceptThreadEnded() {
  serving.store(false);
  std::lock_guard<std::mutex> hold(lock_);
  BeginStopLocked();
  acceptThreadRunning_ = false;
  CloseIfUnusedLocked();
}

void AcceptSession::BeginStopLocked() {
  if (stop_) return;
  stop_ = true;
  // Wakes every accept and poll on the socket at once; the socket itself stays open for
  // the threads still inside those calls.
  if (fd_ != kInvalidSocket) shutdown(fd_, SHUT_RDWR);
}

void AcceptSession::CloseIfUnusedLocked() {
  // With two users inside at the stop, the first Leave returns here at users_ 1; the second
  // closes, provided the accept thread has ended.
  if (!stop_ || users_ != 0 || acceptThreadRunning_ || fd_ == kInvalidSocket) return;
  ::close(fd_);
  fd_ = kInvalidSocket;
  closed_.notify_all();
}
