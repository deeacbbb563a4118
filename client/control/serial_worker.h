#pragma once
// One thread that runs the tunnel's jobs (connect, disconnect, mode switch, teardown,
// clean-up) one after another in the order they were posted, so that no job sees another
// half done. The thread lives as long as the object: the VMess core is started from it and
// ends when its starting thread does (parent-death signal).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvex {

class CSerialWorker {
 public:
  CSerialWorker();
  ~CSerialWorker();  // runs what is queued, then ends the thread
  CSerialWorker(const CSerialWorker&) = delete;
  CSerialWorker& operator=(const CSerialWorker&) = delete;

  void Post(std::function<void()> job);
  // Posts `job` and waits for it (and everything queued before it) to finish. Must not be
  // called from the worker thread itself.
  void Run(std::function<void()> job);
  void WaitIdle();
  bool Busy();
  bool OnWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void Loop();

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  int unfinished_ = 0;  // queued plus running
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quorvex
