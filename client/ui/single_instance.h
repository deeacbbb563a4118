#pragma once
// One window client per user: the first start listens on a per-user local socket; a later
// start finds it, asks the first to raise its window (also one hidden in the tray) and ends.
// A socket file left by a killed client answers nobody and is replaced.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>

namespace quorvex::ui {

// The per-user socket: in $XDG_RUNTIME_DIR when set, else in the temporary folder with the
// user id in its name.
QString InstanceSocketName();

class CSingleInstance : public QObject {
 public:
  // `raise` runs on the UI thread each time another start asks for the window.
  explicit CSingleInstance(std::function<void()> raise, QObject* parent = nullptr);
  // True when this process is the first client and now listens; false when another client
  // answered (it has been asked to raise its window).
  bool Acquire(const QString& name = InstanceSocketName());

 private:
  std::function<void()> raise_;
  QLocalServer server_;
};

// Asks a running client to raise its window; true when one answered.
bool AskRunningClientToRaise(const QString& name);

}  // namespace quorvex::ui
