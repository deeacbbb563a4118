#include "hand_off_redirect.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace quorvex::ui {
namespace {

constexpr char kObjectName[] = "quorvex-hand-off-redirect";
// Long enough for a browser that starts cold; an offer nobody took is withdrawn after it.
constexpr int kOfferLifetimeMs = 180 * 1000;
// A request line and headers larger than this are no browser's.
constexpr qint64 kMaxRequestBytes = 16 * 1024;
constexpr int kRequestWaitMs = 10 * 1000;
constexpr int kTokenWords = 8;  // 256 random bits
constexpr char kTcpEstablished[] = "01";

QByteArray Response(const QByteArray& status, const QByteArray& location) {
  QByteArray response = "HTTP/1.1 " + status + "\r\n";
  if (!location.isEmpty()) response += "Location: " + location + "\r\n";
  // The redirect holds the hand-off: nothing may keep it or pass it on.
  response += "Cache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  return response;
}

}  // namespace

QList<QByteArray> ReadKernelTableRows(const char* path) {
  QList<QByteArray> rows;
  std::ifstream table(path);
  std::string line;
  std::getline(table, line);  // column names
  while (std::getline(table, line)) rows.append(QByteArray::fromStdString(line));
  return rows;
}

bool PeerIsThisUser(const QTcpSocket& socket) {
  bool ipv4 = false;
  const quint32 peer = socket.peerAddress().toIPv4Address(&ipv4);
  const quint32 local = socket.localAddress().toIPv4Address(&ipv4);
  if (!ipv4) return false;
  // /proc/net/tcp prints addresses as the 32-bit word in memory (network byte order) and
  // ports in host order; the peer's own socket is the row whose local end is our remote end.
  const QByteArray want_local =
      QByteArray::number(htonl(peer), 16).toUpper().rightJustified(8, '0') + ':' +
      QByteArray::number(socket.peerPort(), 16).toUpper().rightJustified(4, '0');
  const QByteArray want_remote =
      QByteArray::number(htonl(local), 16).toUpper().rightJustified(8, '0') + ':' +
      QByteArray::number(socket.localPort(), 16).toUpper().rightJustified(4, '0');
  for (const QByteArray& row : ReadKernelTableRows("/proc/net/tcp")) {
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
    const QList<QByteArray> fields = row.simplified().split(' ');
    if (fields.size() < 8 || fields[1] != want_local || fields[2] != want_remote || fields[3] != kTcpEstablished)
      continue;
    bool number = false;
    const uint uid = fields[7].toUInt(&number);
    return number && uid == getuid();
  }
  return false;
}

CHandOffRedirect::CHandOffRedirect(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
  setObjectName(QString::fromLatin1(kObjectName));
  connect(server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
      QTimer::singleShot(kRequestWaitMs, socket, [socket] { socket->abort(); });
    }
  });
}

CHandOffRedirect* CHandOffRedirect::Of(QObject* owner) {
  auto* found = owner->findChild<QObject*>(QString::fromLatin1(kObjectName), Qt::FindDirectChildrenOnly);
  return found != nullptr ? static_cast<CHandOffRedirect*>(found) : new CHandOffRedirect(owner);
}

QUrl CHandOffRedirect::Offer(const QByteArray& target) {
  if (!server_->isListening() && !server_->listen(QHostAddress::LocalHost, 0)) return QUrl();
  QByteArray path = "/";
  for (int i = 0; i < kTokenWords; ++i)
    path += QByteArray::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0');
  targets_.insert(path, target);
  QTimer::singleShot(kOfferLifetimeMs, this, [this, path] { Withdraw(path); });
  return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_->serverPort()).arg(QString::fromLatin1(path)));
}

void CHandOffRedirect::Withdraw(const QByteArray& path) {
  targets_.remove(path);
  if (targets_.isEmpty()) server_->close();
}

void CHandOffRedirect::Answer(QTcpSocket* socket) {
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() > kMaxRequestBytes) socket->abort();
    return;
  }
  const QList<QByteArray> request = socket->readLine(kMaxRequestBytes).trimmed().split(' ');
  disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
  const bool taken = request.size() == 3 && request[0] == "GET" && targets_.contains(request[1]) &&
                     PeerIsThisUser(*socket);
  if (taken) {
    socket->write(Response("303 See Other", targets_.value(request[1])));
    Withdraw(request[1]);  // one use
  } else {
    socket->write(Response("404 Not Found", QByteArray()));
  }
  socket->disconnectFromHost();
}

}  // namespace quorvex::ui
