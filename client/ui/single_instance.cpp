#include "single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QLocalSocket>

namespace quorvex::ui {
namespace {

constexpr int kAnswerWaitMs = 2000;
constexpr char kRaiseRequest[] = "raise\n";
constexpr char kPresenceRequest[] = "here\n";

}  // namespace

QString InstanceSocketName() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
    return QString::fromLocal8Bit(runtime) + QStringLiteral("/quorvex-client.sock");
  const QByteArray folder = (QDir::tempPath() + QStringLiteral("/quorvex-%1").arg(::getuid())).toLocal8Bit();
  if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) return {};
  struct stat info {};
  // lstat: a link planted in the folder's place is not followed.
  if (::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 077) != 0)
    return {};
  return QString::fromLocal8Bit(folder) + QStringLiteral("/client.sock");
}

bool AskRunningClientToRaise(const QString& name, bool raise) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(kAnswerWaitMs)) return false;
  socket.write(raise ? kRaiseRequest : kPresenceRequest);
  if (!socket.waitForBytesWritten(kAnswerWaitMs)) return false;
  // The first client answers once the request is taken; a socket that accepts but never
  // answers still counts as a running client (it is starting up).
  socket.waitForReadyRead(kAnswerWaitMs);
  socket.disconnectFromServer();
  return true;
}

CSingleInstance::CSingleInstance(std::function<void()> raise, QObject* parent)
    : QObject(parent), raise_(std::move(raise)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* client = server_.nextPendingConnection()) {
      connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      connect(client, &QLocalSocket::readyRead, this, [this, client] {
        const QByteArray request = client->readAll();
        const bool wants_window = request.startsWith("raise");
        if (!wants_window && !request.startsWith("here")) return;
        client->write("ok\n");
        client->flush();
        if (wants_window && raise_) raise_();
      });
    }
  });
}

CSingleInstance::AcquireResult CSingleInstance::Acquire(const QString& name, bool raise_running) {
  name_ = name;
  if (name.isEmpty()) {
    error_ = QStringLiteral("no private folder for it");
    return kListenFailed;
  }
  if (AskRunningClientToRaise(name, raise_running)) return kRaisedRunning;
  // Nobody answers: whatever socket file is there was left by a client that ended.
  QLocalServer::removeServer(name);
  if (!server_.listen(name)) {
    error_ = server_.errorString();
    return kListenFailed;
  }
  return kAcquired;
}

void CSingleInstance::Release() {
  // QLocalServer removes its socket file on close.
  server_.close();
}

bool CSingleInstance::Reclaim() {
  if (server_.isListening()) return true;
  return Acquire(name_, false) == kAcquired;
}

}  // namespace quorvex::ui
