/*
 * Runs posted jobs in order on one thread. Posting queues a job and wakes the loop, which runs it
 * with the lock released; one condition variable serves both the loop and the threads waiting for
 * idleness. Destruction lets the queue drain before joining.
 */
#include "control/serial_worker.h"

namespace quorvex {

CSerialWorker::CSerialWorker() : thread_([this] { Loop(); }) {}

CSerialWorker::~CSerialWorker() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  // Wakes all, because WaitIdle callers share this condition with the loop.
  changed_.notify_all();
  thread_.join();
}

void CSerialWorker::Post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    jobs_.push_back(std::move(job));
    ++unfinished_;
  }
  changed_.notify_all();
}

void CSerialWorker::Run(std::function<void()> job) {
  std::mutex done_lock;
  std::condition_variable done_signal;
  bool done = false;
  Post([&] {
    job();
    std::lock_guard<std::mutex> guard(done_lock);
    done = true;
    // Signalled under done_lock, so Run cannot return and destroy these locals while notify_all is
    // still using them.
    done_signal.notify_all();
  });
  std::unique_lock<std::mutex> guard(done_lock);
  done_signal.wait(guard, [&] { return done; });
}

void CSerialWorker::WaitIdle() {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [this] { return unfinished_ == 0; });
}

bool CSerialWorker::Busy() {
  std::lock_guard<std::mutex> guard(lock_);
  return unfinished_ != 0;
}

void CSerialWorker::Loop() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    changed_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and everything posted has run
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    // Released so that the job itself may call Post or Busy.
    guard.unlock();
    job();
    guard.lock();
    // Counted down only after the job: with one running and one queued, jobs_ holds 1 but
    // unfinished_ is 2.
    --unfinished_;
    changed_.notify_all();
  }
}

}  // namespace quorvex
