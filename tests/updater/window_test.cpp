// The updater window under the offscreen platform: its layout, the progress it shows while a
// real update runs against a loopback server, and how it closes.
#include <QFrame>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "common/md5.h"
#include "language.h"
#include "main_wnd.h"
#include "pseudo_check.h"
#include "updater_fixture.h"

using quorvex::update::CMainWnd;

// One file of 1 MiB, "a.bin", that the server holds back at half until released.
struct HeldUpdate {
  HeldUpdate() {
    server.Put("a.bin", bytes);
    client.WriteDescription(server.Base() + "/held/", {{"a.bin", quorvex::Md5Hex(bytes)}});
  }
  quorvex::test::TestFileServer server;
  quorvex::test::ClientFolder client;
  const std::string bytes = std::string(1024 * 1024, 'a');
};

class WindowTest : public QObject {
  Q_OBJECT

 private:
  quorvex::test::ScopedEnv key_{"QUORVEX_PAYLOAD_KEY", quorvex::test::kTestPayloadKey};

  static QLabel* Label(QWidget& window) { return window.findChild<QLabel*>(QStringLiteral("tip_value")); }
  static QFrame* Fill(QWidget& window) { return window.findChild<QFrame*>(QStringLiteral("progress_val")); }

 private slots:
  // Under the pseudo-translation every text of the window is bracketed: none escapes
  // translation. Persian mirrors it and fills the bar from the right.
  void textsPassTranslationAndPersianMirrors() {
    quorvex::test::ClientFolder client;
    {
      quorvex::i18n::CLanguage pseudo;
      QVERIFY(pseudo.ApplyFile(QStringLiteral(QUORVEX_PSEUDO_QM)));
      CMainWnd window({client.Path(), client.Staging()});
      const QStringList found = quorvex::test::UntranslatedTexts(&window, {}, false);
      QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
      QCOMPARE(Label(window)->text(), QStringLiteral("[(0%)]"));
    }
    quorvex::i18n::CLanguage persian;
    QCOMPARE(persian.Apply("fa"), std::string("fa"));
    CMainWnd window({client.Path(), client.Staging()});
    QCOMPARE(window.windowTitle(), QStringLiteral("به‌روزرسانی Quorvex"));
    QCOMPARE(Label(window)->geometry(), QRect(320 - 202 - 50, 50, 50, 20));
    // The empty fill sits at the track's right end.
    QCOMPARE(Fill(window)->geometry().x(), 230 - static_cast<int>(230 * 0.01));
    persian.Apply("en");
  }

  void layoutAsDesigned() {
    quorvex::test::ClientFolder client;
    CMainWnd window({client.Path(), client.Staging()});
    QCOMPARE(window.windowTitle(), QStringLiteral("Quorvex Update"));
    QCOMPARE(window.size(), QSize(320, 178));
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QLabel* label = Label(window);
    QVERIFY(label != nullptr);
    QCOMPARE(label->text(), QStringLiteral("(0%)"));
    QCOMPARE(label->geometry(), QRect(202, 50, 50, 20));
    QCOMPARE(label->font().family(), QStringLiteral("Roboto"));
    QCOMPARE(label->font().pixelSize(), 16);
    auto* track = window.findChild<QLabel*>(QStringLiteral("progress"));
    QVERIFY(track != nullptr);
    QCOMPARE(track->geometry(), QRect(45, 92, 230, 8));
    QVERIFY(!track->pixmap().isNull());
    QFrame* fill = Fill(window);
    QVERIFY(fill != nullptr);
    QCOMPARE(fill->parentWidget(), track);
    QCOMPARE(fill->width(), 0);
    QVERIFY(fill->styleSheet().contains(QStringLiteral("#56ade8")));
  }

  // Three files, the first held at half by the server: the window shows file 1 of 3 at 50 %
  // as 16 %, and ends at 99 % before it closes and the client starts.
  void progressDuringARealUpdate() {
    quorvex::test::TestFileServer server;
    quorvex::test::ClientFolder client;
    const std::string a(2 * 1024 * 1024, 'a'), b = "bee", c = "sea";
    server.Put("a.bin", a);
    server.Put("b.bin", b);
    server.Put("c.bin", c);
    // Once released, the server holds nothing back: only a.bin (file 1) stops half-way.
    client.WriteDescription(
        server.Base() + "/held/",
        {{"a.bin", quorvex::Md5Hex(a)}, {"b.bin", quorvex::Md5Hex(b)}, {"c.bin", quorvex::Md5Hex(c)}});
    CMainWnd window({client.Path(), client.Staging()});
    QSignalSpy closed(&window, &CMainWnd::closed);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(Label(window)->text(), QStringLiteral("(16%)"), 15000);
    QCOMPARE(window.FileCount(), 3);
    // The fill runs from 1 % of the 230-pixel track to 16 %.
    QCOMPARE(Fill(window)->geometry(), QRect(2, 0, 36 - 2, 8));
    server.Release();
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 15000);
    QCOMPARE(Label(window)->text(), QStringLiteral("(99%)"));
    QCOMPARE(window.Result().installed, 3);
    QVERIFY(client.WaitForClientStart());
  }

  // Only "downURL": nothing to fetch, no progress, the label stays at 0 %, the client starts.
  void nothingToFetch() {
    quorvex::test::ClientFolder client;
    client.WriteDescription("https://127.0.0.1:9/", {});
    CMainWnd window({client.Path(), client.Staging()});
    QSignalSpy closed(&window, &CMainWnd::closed);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 15000);
    QCOMPARE(Label(window)->text(), QStringLiteral("(0%)"));
    QCOMPARE(window.FileCount(), 0);
    QVERIFY(client.WaitForClientStart());
  }

  // The desktop's close command only hides the window; the update still finishes.
  void closeCommandOnlyHides() {
    HeldUpdate update;
    auto& [server, client, a] = update;
    CMainWnd window({client.Path(), client.Staging()});
    QSignalSpy closed(&window, &CMainWnd::closed);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(Label(window)->text(), QStringLiteral("(50%)"), 15000);
    QVERIFY(!window.close());
    QVERIFY(window.isHidden());
    QCOMPARE(closed.count(), 0);
    server.Release();
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 15000);
    QCOMPARE(quorvex::test::ReadFile(client.Path() + "a.bin"), a);
    QVERIFY(client.WaitForClientStart());
  }

  // Destroying the window mid-download ends the worker with it; nothing is installed.
  void destroyedWindowStopsTheWorker() {
    HeldUpdate update;
    auto& client = update.client;
    quorvex::test::WriteFile(client.Path() + "a.bin", "old");
    auto window = std::make_unique<CMainWnd>(quorvex::update::UpdateFolders{client.Path(), client.Staging()});
    window->show();
    QTRY_COMPARE_WITH_TIMEOUT(Label(*window)->text(), QStringLiteral("(50%)"), 15000);
    window.reset();  // joins the worker
    QCOMPARE(quorvex::test::ReadFile(client.Path() + "a.bin"), std::string("old"));
  }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
