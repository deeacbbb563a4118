#include "single_instance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalSocket>

namespace quorvex::ui {
namespace {

constexpr int kAnswerWaitMs = 2000;
constexpr char kRaiseRequest[] = "raise\n";

}  // namespace

QString InstanceSocketName() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
    return QString::fromLocal8Bit(runtime) + QStringLiteral("/quorvex-client.sock");
  return QDir::tempPath() + QStringLiteral("/quorvex-client-%1.sock").arg(::getuid());
}

bool AskRunningClientToRaise(const QString& name) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(kAnswerWaitMs)) return false;
  socket.write(kRaiseRequest);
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
        if (!client->readAll().startsWith("raise")) return;
        client->write("ok\n");
        client->flush();
        if (raise_) raise_();
      });
    }
  });
}

bool CSingleInstance::Acquire(const QString& name) {
  if (AskRunningClientToRaise(name)) return false;
  // Nobody answers: whatever socket file is there was left by a client that ended.
  QLocalServer::removeServer(name);
  // Only an answering client ends this start; without the socket the client still runs.
  server_.listen(name);
  return true;
}

}  // namespace quorvex::ui
