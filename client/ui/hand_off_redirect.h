#pragma once
// Opening a page with the web hand-off without putting it on a command line. The desktop
// opens links by running a program with the URL as an argument (Qt runs xdg-open, which
// runs the browser), and every local user can read a process's arguments; the hand-off holds
// the account's password. So the desktop gets a one-time link to a listener on 127.0.0.1
// instead, which answers the first request of this user's own processes with a redirect to
// the page, and nothing else to anyone.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

namespace quorvex::ui {

class CHandOffRedirect : public QObject {
 public:
  explicit CHandOffRedirect(QObject* parent = nullptr);

  // A one-time local link that redirects to `target` (an http or https URL), valid for a few
  // minutes; an empty URL when no listener can be opened. Offers made before stay valid.
  QUrl Offer(const QByteArray& target);

  // The listener of `owner` (made on first use, a child of it).
  static CHandOffRedirect* Of(QObject* owner);

 private:
  void Answer(QTcpSocket* socket);
  void Withdraw(const QByteArray& path);

  QTcpServer* server_;
  QHash<QByteArray, QByteArray> targets_;  // "/" + random token -> target; listening while any
};

// True when the loopback TCP peer of `socket` is a socket of this process's user (from the
// kernel's table of TCP sockets).
bool PeerIsThisUser(const QTcpSocket& socket);

// The rows of a kernel table such as /proc/net/tcp, without its line of column names, read
// to its end (QFile stops after some thousand rows of such a file: a machine with a busy
// browser has more).
QList<QByteArray> ReadKernelTableRows(const char* path);

}  // namespace quorvex::ui
