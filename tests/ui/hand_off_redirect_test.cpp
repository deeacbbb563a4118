// The one-time loopback link that carries the web hand-off to the browser: it redirects the
// first request of this user's own processes and answers everything else with 404.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "hand_off_redirect.h"

using quorvex::ui::CHandOffRedirect;

namespace {

constexpr int kFetchWaitMs = 15000;

struct Answer {
  QString status;    // "000" when nothing answered
  QString location;  // the redirect target, if any
};

// Fetches `url` with curl (never through a proxy, never following a redirect), as another
// user when `prefix` holds a setpriv command. The event loop runs meanwhile: the listener
// answers from it.
Answer Fetch(const QUrl& url, const QStringList& prefix = {}) {
  QStringList arguments = prefix;
  arguments << QStringLiteral("curl") << QStringLiteral("-s") << QStringLiteral("--noproxy") << QStringLiteral("*")
            << QStringLiteral("-o") << QStringLiteral("/dev/null") << QStringLiteral("-w")
            << QStringLiteral("%{http_code} %{redirect_url}") << url.toString();
  QProcess process;
  process.start(arguments.takeFirst(), arguments);
  if (!process.waitForStarted()) return {};
  QElapsedTimer waited;
  waited.start();
  while (process.state() != QProcess::NotRunning && waited.elapsed() < kFetchWaitMs)
    QTest::qWait(10);
  const QString output = QString::fromUtf8(process.readAllStandardOutput());
  return {output.section(QLatin1Char(' '), 0, 0), output.section(QLatin1Char(' '), 1)};
}

}  // namespace

class HandOffRedirectTest : public QObject {
  Q_OBJECT

 private slots:
  void thisUsersFirstRequestIsRedirectedOnce() {
    CHandOffRedirect redirect;
    const QByteArray target = "https://service.example/pay?e=U2VhbGVk+/=";
    const QUrl local = redirect.Offer(target);
    QCOMPARE(local.scheme(), QStringLiteral("http"));
    QCOMPARE(local.host(), QStringLiteral("127.0.0.1"));
    QVERIFY(QRegularExpression(QStringLiteral("^/[0-9a-f]{64}$")).match(local.path()).hasMatch());
    QVERIFY(!local.toString().contains(QStringLiteral("service.example")));

    QUrl other = local;
    other.setPath(QStringLiteral("/") + QString(64, QLatin1Char('0')));
    QUrl root = local;
    root.setPath(QStringLiteral("/"));
    for (const QUrl& wrong : {other, root}) QCOMPARE(Fetch(wrong).status, QStringLiteral("404"));

    const Answer first = Fetch(local);
    QCOMPARE(first.status, QStringLiteral("303"));
    QCOMPARE(first.location, QString::fromLatin1(target));
    QVERIFY(Fetch(local).status != QStringLiteral("303"));
  }

  void earlierOffersStayValid() {
    CHandOffRedirect redirect;
    const QUrl pay = redirect.Offer("https://service.example/pay?e=1");
    const QUrl help = redirect.Offer("https://service.example/help?e=2");
    QVERIFY(pay != help);
    QCOMPARE(Fetch(help).location, QStringLiteral("https://service.example/help?e=2"));
    QCOMPARE(Fetch(pay).location, QStringLiteral("https://service.example/pay?e=1"));
  }

  // Every local user can read the link on a command line; only this user's processes get
  // the redirect, and a refused attempt does not use the link up.
  void anotherUserIsRefused() {
    if (getuid() != 0) QSKIP("running as another user needs root");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) QSKIP("setpriv is not installed");
    CHandOffRedirect redirect;
    const QUrl local = redirect.Offer("https://service.example/pay?e=secret");
    const QStringList nobody = {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                                QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
    const Answer refused = Fetch(local, nobody);
    QCOMPARE(refused.status, QStringLiteral("404"));
    QVERIFY(refused.location.isEmpty());
    QCOMPARE(Fetch(local).status, QStringLiteral("303"));
  }

  // A desktop with a browser open has thousands of rows in the kernel's TCP table; every
  // row is read, wherever the caller's lies. Closed connections wait in TIME_WAIT, so a loop
  // of short connections fills the table without holding descriptors.
  void largeConnectionTableIsReadWhole() {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    QVERIFY(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
    QVERIFY(listen(listener, 16) == 0);
    QVERIFY(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
    for (int i = 0; i < 12000; ++i) {
      const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      QVERIFY(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
      const int accepted = accept(listener, nullptr, nullptr);
      close(client);
      close(accepted);
    }
    close(listener);
    // The rows counted by reading the table with read(2) to its end.
    const int table = open("/proc/net/tcp", O_RDONLY | O_CLOEXEC);
    QVERIFY(table >= 0);
    qsizetype lines = 0;
    char buffer[65536];
    for (ssize_t got; (got = read(table, buffer, sizeof(buffer))) > 0;) lines += std::count(buffer, buffer + got, '\n');
    close(table);
    const QList<QByteArray> rows = quorvex::ui::ReadKernelTableRows("/proc/net/tcp");
    QVERIFY2(lines > 12000, "the connections made no rows");
    // Connections of other programs may come and go between the two reads.
    QVERIFY2(rows.size() > lines - 200, QByteArray::number(rows.size()) + " of " + QByteArray::number(lines - 1));

    CHandOffRedirect redirect;
    const QUrl local = redirect.Offer("https://service.example/pay?e=busy");
    QCOMPARE(Fetch(local).status, QStringLiteral("303"));
  }

  void ownerKeepsOneListener() {
    QObject owner;
    CHandOffRedirect* first = CHandOffRedirect::Of(&owner);
    QCOMPARE(CHandOffRedirect::Of(&owner), first);
    QCOMPARE(first->parent(), &owner);
  }
};

QTEST_GUILESS_MAIN(HandOffRedirectTest)
#include "hand_off_redirect_test.moc"
