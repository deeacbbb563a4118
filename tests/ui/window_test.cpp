// The window client's windows without peers under the offscreen platform: start-up rules
// (single instance, font, tray, close and exit), the message box, the outcome displays fed
// with posted results, the unreachable-server notice and accessibility.
#include <QFontDatabase>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QProcess>
#include <QTextEdit>
#include <QtTest>
#include <memory>

#include <arpa/inet.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/files.h"
#include "control/default_route.h"
#include "head_ui.h"
#include "main_layout.h"
#include "main_wnd.h"
#include "quorvex_version.h"
#include "ping_mask.h"
#include "server_list.h"
#include "service/json_util.h"
#include "service/autostart.h"
#include "service/local_settings.h"
#include "single_instance.h"
#include "start_up.h"
#include "stop_signals.h"
#include "test_support.h"
#include "widgets.h"
#include "offline_window.h"
#include "window_helpers.h"

using quorvex::test::BoxAnswerer;
using quorvex::test::Click;
using quorvex::test::Find;
using quorvex::test::OfflineWindow;
using quorvex::test::PageOf;
using quorvex::test::TextOf;
using quorvex::ui::CMainWnd;

namespace {

// A socket file as a killed client leaves it: bound, never unlinked, nobody listening.
bool LeaveStaleSocket(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray bytes = path.toLocal8Bit();
  if (fd < 0 || bytes.size() >= static_cast<int>(sizeof(address.sun_path))) return false;
  std::memcpy(address.sun_path, bytes.constData(), bytes.size());
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return bound && QFile::exists(path);
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void messageBoxShowsTextAndAnswers() {
    const QString long_text = QString(400, QLatin1Char('x'));
    for (const bool with_ok : {true, false}) {
      BoxAnswerer boxes(with_ok);
      QCOMPARE(quorvex::ui::ShowMessageBox(nullptr, long_text), with_ok ? 1 : 0);
      QCOMPARE(boxes.texts, QStringList{long_text});
      QCOMPARE(boxes.tooltips, QStringList{long_text});
    }
  }

  // A text of many lines is shown whole above the button (the box grows), a short one keeps
  // the box's usual size.
  void messageBoxMakesRoomForALongText() {
    struct Seen {
      QSize box;
      QRect label, button;
      int needed = 0;
    };
    const auto show = [](const QString& text) {
      Seen seen;
      quorvex::ui::SetMessageBoxHook([&seen](quorvex::ui::CMessageBoxErrorWnd& box) {
        auto* label = box.findChild<QLabel*>(QStringLiteral("tip_lab"));
        auto* button = box.findChild<QPushButton*>(QStringLiteral("ok_btn"));
        seen = {box.size(), label->geometry(), button->geometry(), label->heightForWidth(label->width())};
        button->click();
      });
      quorvex::ui::ShowMessageBox(nullptr, text);
      quorvex::ui::SetMessageBoxHook(nullptr);
      return seen;
    };
    const Seen short_box = show(QStringLiteral("Connection failed"));
    const Seen long_box = show(QStringLiteral("A new version of Quorvex is available. ").repeated(5));
    QCOMPARE(short_box.box, QSize(340, 220));
    QVERIFY(long_box.box.height() > short_box.box.height());
    QVERIFY(long_box.label.height() >= long_box.needed);
    QVERIFY(long_box.button.top() >= long_box.label.bottom());
    QVERIFY(long_box.button.bottom() < long_box.box.height());
  }

  // A killed client's socket does not block the next start; a second start asks the first
  // to raise its window, also one hidden in the tray, and ends with 0.
  void singleInstance() {
    quorvex::test::TempFolder runtime("ui-runtime");
    const QString name = QString::fromStdString(runtime.Path()) + QStringLiteral("quorvex-client.sock");
    QVERIFY(LeaveStaleSocket(name));
    int raised = 0;
    quorvex::ui::CSingleInstance first([&raised] { ++raised; });
    QCOMPARE(first.Acquire(name), quorvex::ui::CSingleInstance::kAcquired);

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.Path()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(QUORVEX_BINARY), {});
    QVERIFY(second.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(raised, 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
  }

  // A client that begins to end (its teardown holds its event loop, as when the updater starts
  // the new client) gives the socket up: the next start becomes the client instead of asking
  // the ending one to raise and ending with it. An exit called off takes the socket back when
  // nobody else has. A start at login leaves the running client's window alone.
  void anEndingClientLetsTheNextStartTakeOver() {
    quorvex::test::TempFolder runtime("ui-ending");
    const QString name = QString::fromStdString(runtime.Path()) + QStringLiteral("quorvex-client.sock");
    int raised = 0;
    quorvex::ui::CSingleInstance ending([&raised] { ++raised; });
    QCOMPARE(ending.Acquire(name), quorvex::ui::CSingleInstance::kAcquired);
    ending.Release();
    QVERIFY(!QFileInfo::exists(name));
    {
      quorvex::ui::CSingleInstance next([] {});
      QCOMPARE(next.Acquire(name), quorvex::ui::CSingleInstance::kAcquired);
      QVERIFY(!ending.Reclaim());
    }
    QVERIFY(ending.Reclaim());
    // A start at login only finds the running client; a start by hand raises its window.
    QCOMPARE(quorvex::ui::CSingleInstance([] {}).Acquire(name, false), quorvex::ui::CSingleInstance::kRaisedRunning);
    QCOMPARE(quorvex::ui::CSingleInstance([] {}).Acquire(name), quorvex::ui::CSingleInstance::kRaisedRunning);
    QTRY_COMPARE(raised, 1);
    QTest::qWait(50);
    QCOMPARE(raised, 1);
  }

  void missingFontShowsTheBoxOnceAndTheWindowOpens() {
    BoxAnswerer boxes;
    quorvex::test::TempFolder empty("ui-nofont");
    QCOMPARE(quorvex::ui::LoadPrivateFont(empty.Path()), -1);
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("Loading memory font error")});
    OfflineWindow offline;
    QVERIFY(offline.window->isVisible());
    QCOMPARE(boxes.texts.size(), 1);
    // With the font beside the program: registered, no box.
    const std::string program = quorvex::FolderOf(QUORVEX_BINARY);
    const int id = quorvex::ui::LoadPrivateFont(program);
    QVERIFY(id >= 0);
    QVERIFY(QFontDatabase::applicationFontFamilies(id).contains(QStringLiteral("Roboto")));
    QFontDatabase::removeApplicationFont(id);
    QCOMPARE(boxes.texts.size(), 1);
  }

  // Close hides to the tray; the tray's clicks show the window again; mouse moves do nothing;
  // "Exit Quorvex" tears down and closes the window for good.
  void trayCloseAndExit() {
    OfflineWindow offline;
    CMainWnd* window = offline.window.get();
    QCOMPARE(window->size(), QSize(360, 604));
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window->windowTitle(), QStringLiteral("Quorvex"));
    window->close();
    QVERIFY(!window->isVisible());
    QVERIFY(window->tray().isVisible() || !QSystemTrayIcon::isSystemTrayAvailable());
    const struct {
      int message;
      bool shows;
    } clicks[] = {{512, false}, {513, false}, {514, true}, {515, true}, {517, false}};
    for (const auto& click : clicks) {
      window->hide();
      QCoreApplication::postEvent(window, new quorvex::ui::CTrayNotifyEvent(click.message));
      QCoreApplication::processEvents();
      QCOMPARE(window->isVisible(), click.shows);
    }
    Click(window, QStringLiteral("closeBtn"));
    QVERIFY(!window->isVisible());
    QMenu* menu = window->tray().contextMenu();
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Show Main Window"));
    QCOMPARE(menu->actions()[1]->text(), QStringLiteral("Exit Quorvex"));
    menu->actions()[0]->trigger();
    QVERIFY(window->isVisible());
    menu->actions()[1]->trigger();
    QVERIFY(!window->isVisible());
    QVERIFY(!window->tray().isVisible());
    QCOMPARE(TextOf(window, "VPNNotice"), QStringLiteral("VPN is Off"));
    window->show();  // after the exit sequence the window no longer hides itself on close
    QVERIFY(window->close());
  }

  // A desktop without a tray (or whose tray goes away): closing minimises the window instead
  // of hiding it where nothing could bring it back, the side menu offers "Exit Quorvex" with
  // the tray's exit sequence, and the title carries the state; a tray that comes back takes
  // over again.
  void withoutATrayTheWindowStaysReachable() {
    bool tray = false;
    OfflineWindow offline(nullptr, [&tray] { return tray; });
    CMainWnd* window = offline.window.get();
    QVERIFY(!window->has_tray());
    QCOMPARE(window->windowTitle(), QStringLiteral("Quorvex \u2014 VPN is Off"));
    window->close();
    QVERIFY(window->isVisible());
    QTRY_VERIFY(window->isMinimized());
    Click(window, QStringLiteral("closeBtn"));
    QVERIFY(window->isVisible());
    window->showNormal();
    offline.Post(1);
    QTRY_VERIFY(window->connected());
    QVERIFY(window->windowTitle().contains(QStringLiteral("VPN is On")));
    window->TrafficTick();
    QVERIFY(window->windowTitle().contains(QStringLiteral("Up 0 B/s  Down 0 B/s")));

    auto* exit = Find<QPushButton>(window, "side_exit");
    QVERIFY(Click(window, "SideEdgeBtn"));
    QVERIFY(exit->isVisible());
    QCOMPARE(exit->text(), QStringLiteral("Exit Quorvex"));
    QVERIFY(!exit->accessibleName().isEmpty());

    tray = true;  // an extension shows the tray now
    QTRY_VERIFY(window->has_tray());
    QVERIFY(!exit->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Quorvex"));
    tray = false;  // and goes away again
    QTRY_VERIFY(exit->isVisible());

    exit->click();
    QVERIFY(!window->isVisible());
    QVERIFY(!window->connected());
    QCOMPARE(TextOf(window, "VPNNotice"), QStringLiteral("VPN is Off"));
  }

  // A server list of the wrong shape, unknown country codes and very long names: the view
  // shows what it can and stays usable.
  void serverListSurvivesBadShapes() {
    const std::string long_name(3000, 'W');
    // Single quotes stand for double quotes (keeps the text readable).
    std::string answer =
        "{'serverlist': {"
        "  'Asia': {'Japan': 'not an array', 'Nowhere': [{'serverid': 'x1', 'servername': 'LONG', 'country': 'ZZ',"
        "            'recommend': true, 'video': true, 'group': 'free'}, 5, null],"
        "           'Korea': [{'serverid': '7', 'servername': 'Seoul', 'country': 'KR', 'recommend': true}]},"
        "  'Europe': {'Korea': [{'serverid': '8', 'servername': 'Seoul 2', 'country': 'KR', 'recommend': true}]},"
        "  'Oceania': 42}}";
    for (char& c : answer)
      if (c == '\'') c = '"';
    answer.replace(answer.find("LONG"), 4, long_name);
    Json::Value document;
    QVERIFY(quorvex::ParseJsonObject(answer, document));
    const quorvex::RegionMap regions = quorvex::ReadRegionMap(document);
    QWidget host;
    host.resize(360, 604);
    quorvex::ui::MainLayout ui = quorvex::ui::BuildMainLayout(&host);
    int hooked = 0;
    quorvex::ui::CServerListView view(ui, [&hooked](QPushButton*) { ++hooked; });
    host.show();

    view.Build(quorvex::ui::kTabRecommend, regions, false);
    QCOMPARE(view.all_servers().size(), size_t{3});
    const QList<QPushButton*> countries = host.findChildren<QPushButton*>(QStringLiteral("CountryBtn"));
    QStringList names;
    for (QPushButton* country : countries) names.append(country->text());
    QCOMPARE(names, (QStringList{QStringLiteral("Korea"), QStringLiteral("Nowhere")}));
    // The later continent's Korea replaces the earlier one.
    QCOMPARE(host.findChildren<QPushButton*>(QStringLiteral("subNodeBtn")).size(), 2);
    QPushButton* nowhere = countries[1];
    QVERIFY(nowhere->parentWidget()->findChild<QLabel*>(QStringLiteral("node_flag"))->pixmap().isNull());
    QPushButton* long_server = nullptr;
    for (QPushButton* server : host.findChildren<QPushButton*>(QStringLiteral("subNodeBtn")))
      if (server->text().size() == 3000) long_server = server;
    QVERIFY(long_server != nullptr);
    QCOMPARE(long_server->property("tag").toInt(), 0);  // "x1" is no number
    QVERIFY(long_server->window()->width() == 360);

    view.Build(quorvex::ui::kTabAll, regions, false);
    QCOMPARE(host.findChildren<QPushButton*>(QStringLiteral("continentBtn")).size(), 2);
    QCOMPARE(host.findChildren<QPushButton*>(QStringLiteral("allNodeBtn")).size(), 3);
    ui.node_search->setText(QStringLiteral("SEOUL"));
    view.SearchText(regions);
    QCOMPARE(host.findChildren<QPushButton*>(QStringLiteral("node_SearchBtn")).size(), 2);
    QVERIFY(hooked > 0);
  }

  // The avatar's attributes: an image named relative to the program folder is found there;
  // the pen colour is hexadecimal ARGB after blanks and one "#".
  void avatarAttributes() {
    quorvex::test::TempFolder program("ui-head");
    QPixmap face(8, 8);
    face.fill(Qt::red);
    QVERIFY(face.save(QString::fromStdString(program.Path()) + QStringLiteral("face.png")));
    quorvex::ui::CHeadUI head(nullptr, program.Path());
    head.SetAttribute(QStringLiteral("bkimage"), QStringLiteral("face.png"));
    QCOMPARE(head.image(), QString::fromStdString(program.Path()) + QStringLiteral("face.png"));
    head.SetAttribute(QStringLiteral("bkimage"), QStringLiteral("missing.png"));
    QCOMPARE(head.image(), QStringLiteral("missing.png"));
    head.SetAttribute(QStringLiteral("pencolor"), QStringLiteral("  #80102030"));
    QCOMPARE(head.pen_colour(), QRgb(0x80102030));
    head.SetAttribute(QStringLiteral("penwidth"), QStringLiteral("3"));
    QCOMPARE(head.pen_width(), 3);
  }

  // The sign-in form by keyboard: Tab goes from the e-mail to the password field.
  void signInFormTabOrder() {
    OfflineWindow offline;
    CMainWnd* window = offline.window.get();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(Click(window, "side_nickNameBtn"));
    auto* email = Find<QLineEdit>(window, "sign_customerEdit");
    email->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), email);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Find<QLineEdit>(window, "sign_passwdEdit"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("sign_forgotBtn"));
  }

  // The ping prompt over its mask: "Cancel" closes both and runs nothing; "Run Test" closes
  // both and the window shows the server list with the test running.
  void pingPromptAndMask() {
    OfflineWindow offline;
    CMainWnd* window = offline.window.get();
    QVERIFY(Click(window, "node_pingBtn"));
    QVERIFY(window->mask() != nullptr);
    QTRY_VERIFY(window->mask()->child() != nullptr);
    QCOMPARE(window->mask()->geometry(), window->geometry());
    QCOMPARE(window->mask()->child()->windowTitle(), QStringLiteral("PING"));
    QCOMPARE(TextOf(window->mask()->child(), "pingTitle"), QStringLiteral("Run ping test?"));
    window->ClosePopup();
    QVERIFY(Click(window->mask()->child(), "cancel"));
    QTRY_VERIFY(window->mask() == nullptr);
    QCoreApplication::processEvents();
    QCOMPARE(PageOf(window), -1);

    QVERIFY(Click(window, "node_pingBtn"));
    QTRY_VERIFY(window->mask() != nullptr && window->mask()->child() != nullptr);
    QVERIFY(Click(window->mask()->child(), "runTest"));
    QTRY_VERIFY(window->mask() == nullptr);
    QTRY_COMPARE(PageOf(window), quorvex::ui::kPageServers);

    // The waiting window turns its image at once and closes with its mask.
    QPointer<quorvex::ui::CMaskDlg> loading = quorvex::ui::OpenMask(window, quorvex::ui::kMaskLoading);
    QTRY_VERIFY(loading->child() != nullptr);
    QPointer<QDialog> child = loading->child();
    QCOMPARE(child->windowTitle(), QStringLiteral("Loading"));
    QCOMPARE(child->size(), QSize(280, 174));
    QVERIFY(child->findChild<quorvex::ui::CAnimRing*>(QStringLiteral("loadingRing"))->Playing());
    loading->close();
    QTRY_VERIFY(loading == nullptr && child == nullptr);
  }

  // The remote configuration's outcome: a failure is shown; with or without it, and without
  // a saved account, the splash gives way to the main view.
  void remoteConfigOutcome() {
    for (const bool with_record : {true, false}) {
      BoxAnswerer boxes;
      OfflineWindow offline;
      CMainWnd* window = offline.window.get();
      QCOMPARE(PageOf(window), quorvex::ui::kPageSplash);
      std::unique_ptr<quorvex::TaskResult> result;
      if (with_record) {
        result = std::make_unique<quorvex::TaskResult>();
        result->message = "Check the network, please open it again!";
      }
      QCoreApplication::postEvent(
          window, new quorvex::ui::CTaskResultEvent(quorvex::ui::UM_REMOTE_CONFIG_DONE, std::move(result)));
      QTRY_COMPARE(PageOf(window), -1);
      QCOMPARE(boxes.texts.size(), with_record ? 1 : 0);
      if (with_record) QCOMPARE(boxes.texts[0], QStringLiteral("Check the network, please open it again!"));
      QVERIFY(!window->signed_in());
    }
  }

  // SIGTERM (a session logging out) reaches the UI thread as a stop, not as a sudden end.
  void stopSignalRunsTheExitOnTheUiThread() {
    int stops = 0;
    quorvex::ui::RouteStopSignals([&stops] { ++stops; });
    ::raise(SIGTERM);
    QTRY_COMPARE(stops, 1);
    ::raise(SIGINT);
    QTRY_COMPARE(stops, 2);
  }

  // Every action that needs an account opens the sign-in tab while signed out, and nothing else.
  void signedOutActionsOpenTheSignInPage() {
    OfflineWindow offline;
    CMainWnd* window = offline.window.get();
    for (const char* name : {"startEndBtn", "selectBtn", "gopremiumLab", "side_goLab", "HelpCenter", "livechat",
                             "connectUsBtn", "ShareVpnBtn"}) {
      window->ClosePopup();
      QVERIFY2(Click(window, QString::fromLatin1(name)), name);
      QCOMPARE(PageOf(window), quorvex::ui::kPageSign);
      QCOMPARE(Find<QStackedWidget>(window, "sign_signTab")->currentIndex(), 0);
      QVERIFY(window->last_link().isEmpty());
      QVERIFY(Find(window, "startEndBtn")->isVisible());
    }
    // Text pages return to the sign-in page when opened from it, else close the layer.
    QVERIFY(Click(window, "sign_termservice"));
    QCOMPARE(PageOf(window), quorvex::ui::kPageTerms);
    QVERIFY(Find<QTextEdit>(window, "termsService")->toPlainText().startsWith(QStringLiteral("1. The service")));
    QVERIFY(Find<QTextEdit>(window, "termsService")->isReadOnly());
    QVERIFY(Click(window, "account_closeWnd"));
    QCOMPARE(PageOf(window), quorvex::ui::kPageSign);
    QVERIFY(Click(window, "SideEdgeBtn"));
    QVERIFY(Click(window, "side_about"));
    // The about page names the release of the build, the one quorvex-cli --version prints.
    QCOMPARE(TextOf(window, "aboutVersion"), QStringLiteral("V " QUORVEX_VERSION));
    QVERIFY(Click(window, "privacypolicy"));
    QCOMPARE(PageOf(window), quorvex::ui::kPagePrivacy);
    // The page shows its own text, filling the page below its title.
    auto* privacy = Find<QTextEdit>(window, "termsService");
    QVERIFY(privacy->isVisible());
    QVERIFY(privacy->toPlainText().startsWith(QStringLiteral("1. What we keep")));
    QVERIFY(privacy->height() > 400);
    QVERIFY(Click(window, "account_closeWnd"));
    QCOMPARE(PageOf(window), -1);
  }

  // The outcome table: the displays and the boxes for each code of a connect worker.
  void connectOutcomes() {
    BoxAnswerer boxes;
    OfflineWindow offline;
    CMainWnd* window = offline.window.get();
    offline.Post(1);
    QTRY_VERIFY(window->connected());
    QCOMPARE(TextOf(window, "VPNNotice"), QStringLiteral("VPN is On"));
    QVERIFY(!Find(window, "selectBtn")->isEnabled());
    offline.Post(2);
    QTRY_VERIFY(!window->connected());
    QCOMPARE(TextOf(window, "VPNNotice"), QStringLiteral("VPN is Off"));
    QVERIFY(Find(window, "selectBtn")->isEnabled());
    offline.Post(0, "Your subscription has ended.");
    QTRY_COMPARE(boxes.texts, QStringList{QStringLiteral("Your subscription has ended.")});
    offline.Post(-1);  // a network failure without text still says what happened
    QTRY_COMPARE(boxes.texts.size(), 2);
    QVERIFY(boxes.texts[1].contains(QStringLiteral("could not be reached")));
    offline.Post(7);  // unknown codes change nothing
    QCoreApplication::processEvents();
    QCOMPARE(boxes.texts.size(), 2);
    QVERIFY(!window->connected());
  }

  // Data goes out, nothing comes back for ten seconds: the tray and the main view say so and
  // offer the server list; traffic both ways clears it.
  void unreachableServerNotice() {
    quorvex::ui::TrafficTotals totals;
    OfflineWindow offline([&totals] { return totals; });
    CMainWnd* window = offline.window.get();
    offline.Post(1);
    QTRY_VERIFY(window->connected());
    for (int second = 1; second <= quorvex::ui::kUnreachableSeconds; ++second) {
      QVERIFY(!window->server_unreachable());
      totals.up += 1000;
      window->TrafficTick();
    }
    QVERIFY(window->server_unreachable());
    QVERIFY(!Find(window, "unreachableNotice")->isHidden());
    QVERIFY(window->TrayToolTip().contains(QStringLiteral("unreachable")));
    QVERIFY(window->TrayToolTip().contains(QStringLiteral("Up 1000 B/s  Down 0 B/s")));
    totals.down += 4096;
    window->TrafficTick();
    QVERIFY(!window->server_unreachable());
    QVERIFY(Find(window, "unreachableNotice")->isHidden());
    QVERIFY(window->TrayToolTip().contains(QStringLiteral("Down 4.0 KiB/s")));
  }

  // The whole-machine switch is kept in local.cfg and comes back at the next start, reaches
  // the connection control, and leaves the Global Mode setting alone.
  void machineModeSwitchIsSavedAndRestored() {
    OfflineWindow offline;
    const std::string settings = offline.folder.Path() + quorvex::kLocalSettingsName;
    for (const bool on : {true, false}) {
      CMainWnd* window = offline.window.get();
      auto* button = quorvex::test::Find<QAbstractButton>(window, QStringLiteral("side_machineBtn"));
      QVERIFY(button != nullptr);
      QCOMPARE(button->isChecked(), !on);
      QVERIFY(Click(window, "side_machineBtn"));
      QCOMPARE(window->machine_mode(), on);
      QCOMPARE(window->control().machine_mode_on(), on);
      QVERIFY(!window->global_mode_off());
      QCOMPARE(quorvex::ReadProfileValue(settings, quorvex::kConfigSection, quorvex::kMachineModeKey),
               std::string(on ? "1" : "0"));
      offline.Open();
      QCOMPARE(offline.window->machine_mode(), on);
      QCOMPARE(offline.window->control().machine_mode_on(), on);
      QCOMPARE(quorvex::test::Find<QAbstractButton>(offline.window.get(), QStringLiteral("side_machineBtn"))
                   ->isChecked(),
               on);
    }
  }

  // The side menu's switches are kept in local.cfg and come back at the next start; the
  // kill switch and the local-network setting work only with whole-machine mode on and reach
  // the connection control with it.
  void sideSwitchesAreSavedAndRestored() {
    const struct {
      const char* button;
      const char* key;
      bool by_default;
      bool needs_machine_mode;
    } switches[] = {
        {"side_blockBtn", quorvex::kBlockWhenDownKey, false, true},
        {"side_lanBtn", quorvex::kAllowLanKey, true, true},
        {"side_connectStartBtn", quorvex::kConnectAtStartKey, false, false},
    };
    for (const auto& item : switches) {
      OfflineWindow offline;
      const std::string settings = offline.folder.Path() + quorvex::kLocalSettingsName;
      auto button = [&offline, &item] { return Find<QAbstractButton>(offline.window.get(), item.button); };
      QVERIFY2(button() != nullptr, item.button);
      QVERIFY(!button()->accessibleName().isEmpty());
      QCOMPARE(button()->isChecked(), item.by_default);
      QCOMPARE(button()->isEnabled(), !item.needs_machine_mode);
      if (item.needs_machine_mode) {
        QVERIFY(!Click(offline.window.get(), item.button));  // greyed without whole-machine mode
        QVERIFY(Click(offline.window.get(), "side_machineBtn"));
        QVERIFY(button()->isEnabled());
      }
      QVERIFY(Click(offline.window.get(), item.button));
      QCOMPARE(quorvex::ReadProfileValue(settings, quorvex::kConfigSection, item.key),
               std::string(item.by_default ? "0" : "1"));
      offline.Open();
      QCOMPARE(button()->isChecked(), !item.by_default);
      QCOMPARE(button()->isEnabled(), true);
      const quorvex::MachineTunnelOptions options = offline.window->machine_options();
      QCOMPARE(options.block_when_down, item.key == quorvex::kBlockWhenDownKey);
      QCOMPARE(options.allow_lan, item.key != quorvex::kAllowLanKey);
      QCOMPARE(offline.window->connect_at_start(), item.key == quorvex::kConnectAtStartKey);
    }
  }

  // Start at login writes the autostart entry for the window client beside the program and
  // removes it again; without the client there is nothing to start: the box says so and the
  // switch stays off. An entry switched off by the desktop shows as off.
  void startAtLoginFollowsTheAutostartEntry() {
    BoxAnswerer boxes;
    OfflineWindow offline;
    quorvex::test::ScopedEnv config_home("XDG_CONFIG_HOME", offline.folder.Path() + "config");
    const std::string entry = quorvex::AutostartEntryPath();
    auto button = [&offline] { return Find<QAbstractButton>(offline.window.get(), "side_autostartBtn"); };
    QVERIFY(!button()->isChecked());
    QVERIFY(Click(offline.window.get(), "side_autostartBtn"));
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts[0].contains(QStringLiteral("was not found")), qPrintable(boxes.texts[0]));
    QVERIFY(!button()->isChecked());
    QVERIFY(!quorvex::PathExists(entry));

    const std::string client = offline.folder.Path() + "quorvex";
    QCOMPARE(quorvex::WriteFileText(client, "#!/bin/sh\n", 0755), 1);
    QVERIFY(Click(offline.window.get(), "side_autostartBtn"));
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY(button()->isChecked());
    const std::string text = quorvex::ReadFileText(entry);
    QVERIFY2(text.find("Exec=\"" + client + "\" --minimized\n") != std::string::npos, text.c_str());
    offline.Open();
    QVERIFY(button()->isChecked());
    QVERIFY(Click(offline.window.get(), "side_autostartBtn"));
    QVERIFY(!quorvex::PathExists(entry));
    QCOMPARE(quorvex::ReadProfileValue(offline.folder.Path() + quorvex::kLocalSettingsName, quorvex::kConfigSection,
                                       quorvex::kStartAtLoginKey),
             std::string("0"));

    QCOMPARE(quorvex::WriteFileText(entry, quorvex::AutostartEntryText(client) + "Hidden=true\n"), 1);
    offline.Open();
    QVERIFY(!button()->isChecked());
  }

  // Connect at start with no saved account: nothing to connect with, said in the tray tooltip
  // (or the title without a tray), never in a box that would wait at the login screen.
  void connectAtStartWithoutAnAccountSaysSoQuietly() {
    for (const bool tray : {true, false}) {
      BoxAnswerer boxes;
      OfflineWindow offline(nullptr, [tray] { return tray; });
      QVERIFY(quorvex::WriteProfileFlag(offline.folder.Path() + quorvex::kLocalSettingsName,
                                        quorvex::kConnectAtStartKey, true));
      offline.Open();
      CMainWnd* window = offline.window.get();
      QCoreApplication::postEvent(window, new quorvex::ui::CTaskResultEvent(quorvex::ui::UM_REMOTE_CONFIG_DONE, nullptr));
      QTRY_VERIFY(!window->start_notice().isEmpty());
      QVERIFY(window->start_notice().contains(QStringLiteral("sign in first")));
      if (tray)
        QVERIFY(window->TrayToolTip().contains(window->start_notice()));
      else
        QVERIFY(window->windowTitle().endsWith(window->start_notice()));
      QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('|'))));
      QVERIFY(!window->control().WorkersRunning());
      QVERIFY(!window->connected());
    }
  }

  // The routing tables as the kernel prints them: only a default route that is up and leaves
  // through another interface than loopback counts as a network.
  void defaultRouteFromTheKernelTables() {
    const QString ipv4_head = QStringLiteral("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n");
    const QString v6_default = QStringLiteral(
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fd000000000000000000000000000001 "
        "00000400 00000003 00000000 %1 %2\n");
    const struct {
      const char* name;
      QString ipv4;
      QString ipv6;
      bool up;
    } cases[] = {
        {"nothing", ipv4_head, QString(), false},
        {"ipv4 default", ipv4_head + QStringLiteral("eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\n"), QString(),
         true},
        {"ipv4 subnet only", ipv4_head + QStringLiteral("eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n"),
         QString(), false},
        {"ipv4 default down", ipv4_head + QStringLiteral("eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\n"),
         QString(), false},
        {"ipv6 default", ipv4_head, v6_default.arg(QStringLiteral("00000003"), QStringLiteral("eth0")), true},
        {"ipv6 unreachable on lo", ipv4_head, v6_default.arg(QStringLiteral("00200200"), QStringLiteral("lo")), false},
        {"garbage", QStringLiteral("x"), QStringLiteral("y z\n\n"), false},
    };
    for (const auto& c : cases)
      QVERIFY2(quorvex::RouteTablesHaveDefault(c.ipv4.toStdString(), c.ipv6.toStdString()) == c.up, c.name);
    // The next hop whole-machine mode records: the first default row, its gateway in network
    // order as printed (192.0.2.1) and its metric.
    const auto routes = quorvex::Ipv4DefaultRoutes(
        (ipv4_head + QStringLiteral("eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n"
                                    "wlan0\t00000000\t010200C0\t0003\t0\t0\t600\t00000000\n"))
            .toStdString());
    QCOMPARE(routes.size(), size_t(1));
    QCOMPARE(routes[0].interface, std::string("wlan0"));
    QCOMPARE(routes[0].gateway, htonl(0xC0000201));
    QCOMPARE(routes[0].metric, 600u);
  }

  // Every control a user can act on, on every page, has an accessible name and description
  // and takes the keyboard focus.
  void everyInteractiveControlIsAccessible() {
    OfflineWindow offline;
    CMainWnd* window = offline.window.get();
    QStringList missing;
    int checked = 0;
    for (int page = 0; page <= quorvex::ui::kPageUpdate; ++page) {
      window->OpenPage(page);
      missing += quorvex::test::InaccessibleControls(window, checked);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
    QVERIFY(checked > 60);
  }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
