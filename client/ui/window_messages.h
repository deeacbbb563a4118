#pragma once
// The messages that workers and helper windows post to the main window. Their numbers are the
// client's own message numbers; a posted TaskResult belongs to the event, and so to the window
// that receives it, from the moment it is posted.

#include <QEvent>
#include <memory>

#include "service/remote_config.h"
#include "service/service_records.h"

namespace quorvex::ui {

inline constexpr QEvent::Type UM_RUN_PING_TEST = static_cast<QEvent::Type>(2027);
inline constexpr QEvent::Type UM_PING_DIALOG_RUN = static_cast<QEvent::Type>(2028);
inline constexpr QEvent::Type UM_CONNECT_RESULT = static_cast<QEvent::Type>(2029);
inline constexpr QEvent::Type UM_LATENCY_READY = static_cast<QEvent::Type>(2030);
inline constexpr QEvent::Type UM_REMOTE_CONFIG_DONE = static_cast<QEvent::Type>(2031);
inline constexpr QEvent::Type UM_TRAY_NOTIFY = static_cast<QEvent::Type>(2032);
inline constexpr QEvent::Type UM_EXIT_CLIENT = static_cast<QEvent::Type>(2033);

// Mouse messages carried by UM_TRAY_NOTIFY.
inline constexpr int kTrayLeftButtonUp = 514;
inline constexpr int kTrayLeftDoubleClick = 515;
inline constexpr int kTrayRightButtonDown = 516;

// UM_CONNECT_RESULT, and UM_REMOTE_CONFIG_DONE with or without a record.
class CTaskResultEvent : public QEvent {
 public:
  CTaskResultEvent(QEvent::Type type, std::unique_ptr<TaskResult> result) : QEvent(type), result_(std::move(result)) {}
  std::unique_ptr<TaskResult> TakeResult() { return std::move(result_); }
  // The remote configuration of this run travels with UM_REMOTE_CONFIG_DONE, so the worker
  // never writes what the window reads.
  CRemoteConfig config;

 private:
  std::unique_ptr<TaskResult> result_;
};

// UM_TRAY_NOTIFY.
class CTrayNotifyEvent : public QEvent {
 public:
  explicit CTrayNotifyEvent(int mouse_message) : QEvent(UM_TRAY_NOTIFY), mouse_message_(mouse_message) {}
  int MouseMessage() const { return mouse_message_; }

 private:
  int mouse_message_;
};

}  // namespace quorvex::ui
