#include "uv_loop_driver.h"

#include <uv.h>

namespace quorvex::ui {

CUvLoopDriver::CUvLoopDriver(uv_loop_t* loop, QObject* parent) : QObject(parent), loop_(loop) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { RunOnce(); });
  const int fd = uv_backend_fd(loop_);
  if (fd >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { RunOnce(); });
  }
}

void CUvLoopDriver::Kick() { RunOnce(); }

void CUvLoopDriver::RunOnce() {
  uv_run(loop_, UV_RUN_NOWAIT);
  if (!uv_loop_alive(loop_)) return;
  // A pending close or a timer of libuv's own: come back when it is due.
  const int timeout = uv_backend_timeout(loop_);
  if (timeout >= 0) timer_.start(timeout);
}

}  // namespace quorvex::ui
