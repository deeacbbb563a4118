#pragma once
// Runs a libuv loop from the Qt event loop: the loop's backend descriptor wakes a
// QSocketNotifier and its next timeout arms a single-shot timer; each wake-up runs one
// non-blocking pass. Account requests therefore finish on the UI thread without the window
// ever waiting inside libuv.

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

typedef struct uv_loop_s uv_loop_t;

namespace quorvex::ui {

class CUvLoopDriver : public QObject {
 public:
  explicit CUvLoopDriver(uv_loop_t* loop, QObject* parent = nullptr);
  uv_loop_t* loop() const { return loop_; }
  // Call after queueing work: runs what is ready and re-arms the timer.
  void Kick();

 private:
  void RunOnce();

  uv_loop_t* loop_;
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer timer_;
};

}  // namespace quorvex::ui
