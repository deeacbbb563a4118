#pragma once
// One window client per user: the first start listens on a per-user local socket; a later
// start finds it, asks the first to raise its window (also one hidden in the tray) and ends.
// A socket file left by a killed client answers nobody and is replaced. A client that begins
// to end gives the socket up first: its teardown blocks its event loop, and a start meanwhile
// (the one the updater makes, or the user's) would otherwise ask it to raise and end too.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>

namespace quorvex::ui {

// The per-user socket: in $XDG_RUNTIME_DIR when set, else in a folder of this user's own in the
// temporary folder ("quorvex-UID", mode 0700, checked to be ours: a folder or socket another
// user made first must not capture our clients). Empty when no such folder can be had.
QString InstanceSocketName();

class CSingleInstance : public QObject {
 public:
  // `raise` runs on the UI thread each time another start asks for the window.
  explicit CSingleInstance(std::function<void()> raise, QObject* parent = nullptr);
  enum AcquireResult {
    kAcquired,        // this process is the first client and now listens
    kRaisedRunning,   // another client answered (it has been asked to raise its window)
    kListenFailed,    // nobody answered and this process cannot listen: error() says why
  };
  // With `raise_running` false (a start at login), a running client is only found, its
  // window left as it is.
  AcquireResult Acquire(const QString& name = InstanceSocketName(), bool raise_running = true);
  // Stops answering and removes the socket: the next start becomes the client.
  void Release();
  // Listens again after a Release (an exit the user called off); false when another start has
  // taken the socket meanwhile.
  bool Reclaim();
  const QString& name() const { return name_; }
  const QString& error() const { return error_; }

 private:
  QString name_;
  QString error_;
  std::function<void()> raise_;
  QLocalServer server_;
};

// Asks a running client to raise its window (or, with `raise` false, only whether one runs);
// true when one answered.
bool AskRunningClientToRaise(const QString& name, bool raise = true);

}  // namespace quorvex::ui
