// Window flows against the demo world on loopback that need an account, a data file or an
// installation folder of their own: a saved account whose password changed at the service,
// sign-up on an up-to-date installation, three adverts in turn, latency labels of servers
// without a result, and a desktop whose proxy settings are not managed.
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtTest>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/files.h"
#include "connect_fixture.h"
#include "e2e_window.h"
#include "main_wnd.h"
#include "control/tunnel_record.h"
#include "service/autostart.h"
#include "service/local_settings.h"
#include "window_helpers.h"

using quorvex::test::BoxAnswerer;
using quorvex::test::Click;
using quorvex::test::Find;
using quorvex::test::OpenWindow;
using quorvex::test::PageOf;
using quorvex::test::Rows;
using quorvex::test::TextOf;

namespace fs = std::filesystem;

namespace {

constexpr int kRequestWaitMs = 15000;

// Makes the installation the release the service lists: the files of the data file's update
// area copied into the program folder, so no update is pending.
bool MatchRelease(const quorvex::test::ClientInstall& install, const std::string& data_file) {
  std::error_code error;
  fs::copy(fs::path(data_file).parent_path() / "update", install.dir(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
  return !error;
}

// A copy of the demo data with a third advert, of an image of its own.
std::string ThreeAdvertsData(const std::string& folder) {
  std::error_code error;
  const fs::path images = fs::path(folder) / "images";
  return quorvex::test::EditedDemoData(folder, [&](Json::Value& data) {
    fs::copy_file(images / "banner-premium.png", images / "banner-third.png", error);
    Json::Value third;
    third["img"] = "{base}/ads/banner-third.png";
    third["url"] = "{base}/third";
    data["adimg"].append(third);
    return !error && data["adimg"].size() == 3;
  });
}

// Waits for the saved account to sign the window in, closes an update prompt, and presses the
// big button; false when one of the steps did not happen.
bool PressTheButtonSignedIn(quorvex::ui::CMainWnd* window) {
  if (!QTest::qWaitFor([window] { return window->signed_in(); }, kRequestWaitMs)) return false;
  if (PageOf(window) == quorvex::ui::kPageUpdate && !Click(window, "update_cancel")) return false;
  return Click(window, "startEndBtn");
}

// An up-to-date installation with the premium account saved and connect at start on, its last
// connect to `server` in `mode` ("global" or "pac").
bool ConnectsAtStart(const quorvex::test::ClientInstall& install, const std::string& server, const std::string& mode) {
  const std::string settings = install.dir() + quorvex::kLocalSettingsName;
  return MatchRelease(install, quorvex::test::ShippedDemoData()) && install.SignIn() &&
         quorvex::WriteProfileFlag(settings, quorvex::kConnectAtStartKey, true) &&
         quorvex::WriteProfileValue(settings, quorvex::kConfigSection, quorvex::kLastServerKey, server) &&
         quorvex::WriteProfileValue(settings, quorvex::kConfigSection, quorvex::kLastModeKey, mode);
}

QLabel* LatencyLabel(QPushButton* row) {
  return row->parentWidget()->findChild<QLabel*>(QStringLiteral("node_latency"));
}

}  // namespace

class WindowFlowsE2eTest : public QObject {
  Q_OBJECT

 private:
  quorvex::test::ConnectWorld world_;

 private slots:
  void initTestCase() { QVERIFY(world_.Start()); }

  // The saved account's password was changed elsewhere: the automatic sign-in at start is
  // refused, the splash closes with the service's text, and the window stays usable: the
  // sign-in page opens and the new password signs in.
  void savedAccountWithAChangedPassword() {
    quorvex::test::ClientInstall install(world_);
    QVERIFY(MatchRelease(install, quorvex::test::ShippedDemoData()));
    const std::string email = "changed@demo.quorvex.test";
    QVERIFY(quorvex::WriteFileText(install.dir() + "old.pw", "old-pass-1\n") == 1);
    QVERIFY(quorvex::WriteFileText(install.dir() + "new.pw", "new-pass-2\n") == 1);
    std::string output;
    QVERIFY2(install.Cli("signup " + email + " --password-file old.pw", &output) == 0, output.c_str());
    const std::string saved = install.dir() + "local.cfg";
    QVERIFY(quorvex::FileExists(saved));
    fs::copy_file(saved, saved + ".old");
    QVERIFY2(install.Cli("send-code " + email, &output) == 0, output.c_str());
    QVERIFY2(install.Cli(
                 "reset-password " + email + " --code " + world_.service().LastCode(email) + " --password-file new.pw",
                 &output) == 0,
             output.c_str());
    fs::copy_file(saved + ".old", saved, fs::copy_options::overwrite_existing);  // the old password again

    BoxAnswerer boxes;
    auto window = OpenWindow(install);
    QCOMPARE(PageOf(window.get()), quorvex::ui::kPageSplash);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, kRequestWaitMs);
    QCOMPARE(boxes.texts.first(), QStringLiteral("Incorrect email or password."));
    QVERIFY(!window->signed_in());
    QVERIFY(!window->account_request_running());
    QCOMPARE(PageOf(window.get()), -1);
    QCOMPARE(TextOf(window.get(), "side_nickNameBtn"), QStringLiteral("Sign in/Sign out"));

    QVERIFY(Click(window.get(), "startEndBtn"));
    QCOMPARE(PageOf(window.get()), quorvex::ui::kPageSign);
    QCOMPARE(Find<QStackedWidget>(window.get(), "sign_signTab")->currentIndex(), 0);
    Find<QLineEdit>(window.get(), "sign_customerEdit")->setText(QString::fromStdString(email));
    Find<QLineEdit>(window.get(), "sign_passwdEdit")->setText(QStringLiteral("new-pass-2"));
    QVERIFY(Click(window.get(), "sign_loginBtn"));
    QTRY_VERIFY_WITH_TIMEOUT(window->signed_in(), kRequestWaitMs);
    QCOMPARE(TextOf(window.get(), "side_nickNameBtn"), QString::fromStdString(email));
    QCOMPARE(PageOf(window.get()), -1);
    QCOMPARE(boxes.texts.size(), 1);
  }

  // On an installation that is the current release, a new account lands on page 6, whose
  // button closes it.
  void signUpWithoutAPendingUpdateShowsPageSix() {
    quorvex::test::ClientInstall install(world_);
    QVERIFY(MatchRelease(install, quorvex::test::ShippedDemoData()));
    BoxAnswerer boxes;
    auto window = OpenWindow(install);
    // No saved account: the splash ends without an update prompt.
    QTRY_COMPARE_WITH_TIMEOUT(PageOf(window.get()), -1, kRequestWaitMs);
    QVERIFY(!window->update_pending());
    QVERIFY(Click(window.get(), "side_nickNameBtn"));
    QVERIFY(Click(window.get(), "sign_createBtn"));
    Find<QLineEdit>(window.get(), "reg_customerEdit")->setText(QStringLiteral("uptodate@demo.quorvex.test"));
    Find<QLineEdit>(window.get(), "reg_passwdEdit")->setText(QStringLiteral("first-pass-1"));
    QVERIFY(Click(window.get(), "sign_registerBtn"));
    QTRY_VERIFY_WITH_TIMEOUT(window->signed_in(), kRequestWaitMs);
    QCOMPARE(PageOf(window.get()), quorvex::ui::kPageUpgrade);
    QVERIFY(!window->update_pending());
    QVERIFY(Click(window.get(), "ping_cancel"));  // the page's "OK"
    QCOMPARE(PageOf(window.get()), -1);
    QVERIFY(boxes.texts.isEmpty());
  }

  // Three adverts: the first shows for two periods, then each in turn, round again.
  void threeAdvertsTakeTurns() {
    quorvex::test::TempFolder data_folder("ui-adverts");
    const std::string data = ThreeAdvertsData(data_folder.Path());
    QVERIFY(!data.empty());
    quorvex::test::ConnectWorld world;
    QVERIFY(world.Start(data));
    quorvex::test::ClientInstall install(world);
    QVERIFY(MatchRelease(install, data));
    QVERIFY(install.SignIn());
    BoxAnswerer boxes;
    auto window = OpenWindow(install);
    QTRY_VERIFY_WITH_TIMEOUT(window->signed_in(), kRequestWaitMs);
    QVERIFY(!Find(window.get(), "AdverLayout")->isHidden());
    QCOMPARE(quorvex::test::AdvertTurns(*window, 6), (QList<int>{0, 0, 1, 2, 0, 1, 2}));
    QVERIFY(window->TimerRunning(Find(window.get(), "buttomAdverBtn"), quorvex::ui::kAdvertTimer));
    QVERIFY(boxes.texts.isEmpty());
  }

  // A latency report changes only the labels of servers with a result; the others keep what
  // they showed.
  void latencyLabelsWithoutAResultKeepTheirText() {
    quorvex::test::ClientInstall install(world_);
    QVERIFY(MatchRelease(install, quorvex::test::ShippedDemoData()));
    QVERIFY(install.SignIn());
    BoxAnswerer boxes;
    auto window = OpenWindow(install);
    QTRY_VERIFY_WITH_TIMEOUT(window->signed_in(), kRequestWaitMs);
    QVERIFY(Click(window.get(), "selectBtn"));
    QCOMPARE(PageOf(window.get()), quorvex::ui::kPageServers);
    const struct {
      const char* server;
      bool measured;
    } cases[] = {{"Tokyo 01", true}, {"Tokyo 02 Streaming", false}};
    std::vector<quorvex::CServerItem> measured;
    for (const auto& c : cases) {
      QPushButton* row = Rows(window.get(), "subNodeBtn", QString::fromLatin1(c.server)).value(0);
      QVERIFY2(row != nullptr && LatencyLabel(row) != nullptr, c.server);
      LatencyLabel(row)->setText(QStringLiteral("77ms"));  // an earlier run's figure
      if (!c.measured) continue;
      quorvex::CServerItem item;
      item.serverid = std::to_string(row->property("tag").toInt());
      item.servername = c.server;
      item.serverip = "127.0.0.1";
      measured.push_back(item);
    }
    window->latency().Run(measured);
    window->latency().Wait();
    const auto results = window->latency().Results();
    QCOMPARE(results.size(), measured.size());
    for (const auto& c : cases) {
      QLabel* label = LatencyLabel(Rows(window.get(), "subNodeBtn", QString::fromLatin1(c.server)).value(0));
      if (c.measured) {
        const auto result = results.find(measured.front().serverid);
        QVERIFY(result != results.end());
        QTRY_COMPARE(label->text(), QString::number(result->second.round_trip_ms) + QStringLiteral("ms"));
      } else {
        QCoreApplication::processEvents();
        QCOMPARE(label->text(), QStringLiteral("77ms"));
      }
    }
    QVERIFY(boxes.texts.isEmpty());
  }

  // A disconnect that the service refuses leaves the tunnel up: the window shows the
  // service's text and stays "VPN is On" (traffic still goes through the tunnel).
  void refusedDisconnectStaysOn() {
    quorvex::test::TempFolder data_folder("refusing-data");
    quorvex::test::ConnectWorld world;
    QVERIFY(world.Start(quorvex::test::DataWithAccounts(
        data_folder.Path(),
        {R"({"email": "refused@demo.quorvex.test", "password": "demo-hook-1", "group": "vip", )"
         R"("expires": "2099-12-31 23:59:59", )"
         R"("disconnect": {"status": 0, "message": "Disconnect refused by the test."}})"})));
    quorvex::test::ClientInstall install(world);
    QVERIFY(quorvex::WriteFileText(install.dir() + "hook.pw", "demo-hook-1\n") == 1);
    QVERIFY(install.Cli("signin refused@demo.quorvex.test --password-file hook.pw") == 0);
    BoxAnswerer boxes;
    auto window = OpenWindow(install);
    QVERIFY(PressTheButtonSignedIn(window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(window->connected(), kRequestWaitMs);
    QVERIFY(Click(window.get(), "startEndBtn"));
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.texts.isEmpty(), kRequestWaitMs);
    QCOMPARE(boxes.texts.first(), QStringLiteral("Disconnect refused by the test."));
    QTRY_VERIFY_WITH_TIMEOUT(!window->control().WorkersRunning(), kRequestWaitMs);
    QVERIFY(window->connected());
    QCOMPARE(TextOf(window.get(), "VPNNotice"), QStringLiteral("VPN is On"));
    QCOMPARE(quorvex::test::FetchThroughProxy(install.http_proxy_port(), world.http_site().Url("/")),
             std::string(quorvex::test::kSitePage));
  }

  // One tunnel per installation: a window of the same installation as a running
  // `quorvex-cli connect` shows the CLI's tunnel when its button is pressed and, closing that
  // box, changes nothing; quitting the window leaves the CLI's desktop setting, record and
  // core alone. Switching off on purpose ends the CLI's tunnel through the CLI itself.
  void windowLeavesTheCliTunnelAlone() {
    quorvex::test::ClientInstall install(world_);
    QVERIFY(install.SignIn());
    quorvex::test::SetUsersOwnProxy();
    const std::string users_own = quorvex::test::DesktopProxyDump();
    ChildProcess cli;
    QVERIFY(install.StartConnect(cli, {"221"}));
    QVERIFY2(!cli.WaitForLine("connected", std::chrono::seconds(30)).empty(), cli.Output().c_str());
    const std::string desktop = quorvex::test::DesktopProxyDump();
    const std::string record = quorvex::ReadFileText(install.dir() + "connection.json");
    const std::string saved = quorvex::ReadFileText(install.dir() + "proxy-saved.json");
    QVERIFY(!record.empty() && !saved.empty());
    {
      BoxAnswerer boxes(/*with_ok=*/false);
      auto window = OpenWindow(install);
      QVERIFY(PressTheButtonSignedIn(window.get()));
      QCOMPARE(boxes.texts.size(), 1);
      QVERIFY2(boxes.texts.first().startsWith(QStringLiteral("The VPN is on in quorvex-cli (pid %1): vmess server 221")
                                                  .arg(cli.Pid())),
               qPrintable(boxes.texts.first()));
      QVERIFY(!window->control().WorkersRunning());
      QVERIFY(!window->connected());
    }  // the window ends
    QCOMPARE(quorvex::test::DesktopProxyDump(), desktop);
    QCOMPARE(quorvex::ReadFileText(install.dir() + "connection.json"), record);
    QCOMPARE(quorvex::ReadFileText(install.dir() + "proxy-saved.json"), saved);
    QVERIFY(quorvex::test::PortOpen(10808));
    QVERIFY(quorvex::test::PortOpen(install.http_proxy_port()));

    {
      BoxAnswerer boxes(/*with_ok=*/true);
      auto window = OpenWindow(install);
      QVERIFY(PressTheButtonSignedIn(window.get()));
      QCOMPARE(boxes.texts.size(), 1);
    }
    QCOMPARE(cli.Stop(0, std::chrono::milliseconds(30000)), 0);
    QCOMPARE(quorvex::test::DesktopProxyDump(), users_own);
    QVERIFY(quorvex::test::WaitPortClosed(10808));
  }

  // Connect at start: the window started with no network waits for one (signing nobody in),
  // then signs the saved account in and connects the last server in the last mode by itself,
  // without a box.
  void connectAtStartWaitsForTheNetworkThenConnectsTheLastServer() {
    quorvex::test::ClientInstall install(world_);
    QVERIFY(ConnectsAtStart(install, "111", "pac"));
    BoxAnswerer boxes;
    bool network = false;
    auto window = OpenWindow(install, [&network](quorvex::ui::MainWndOptions& options) {
      options.network_up = [&network] { return network; };
      options.tray_available = [] { return false; };
    });
    QVERIFY(window->waiting_for_network());
    QVERIFY(window->windowTitle().contains(QStringLiteral("Waiting for the network")));
    QTest::qWait(3 * quorvex::ui::kNetworkPollMs);
    QVERIFY(!window->signed_in() && !window->account_request_running());
    network = true;
    QTRY_VERIFY_WITH_TIMEOUT(window->connected(), kRequestWaitMs);
    QVERIFY(!window->waiting_for_network());
    QCOMPARE(window->selected_node_key(), std::string("111"));
    QVERIFY(window->global_mode_off());
    QVERIFY(Find<QAbstractButton>(window.get(), "side_modeBtn")->isChecked());  // Global Mode shows off
    QCOMPARE(TextOf(window.get(), "selectBtn"), QStringLiteral("Singapore 01"));
    QVERIFY(window->start_notice().isEmpty());
    QVERIFY(!window->windowTitle().contains(QStringLiteral("Waiting")));
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('|'))));
    QCOMPARE(quorvex::test::FetchThroughProxy(install.http_proxy_port(), world_.http_site().Url("/")),
             std::string(quorvex::test::kSitePage));
  }

  // Start at login as a desktop runs it: the entry that quorvex-cli writes starts the real
  // window client, which connects the last server by itself and, when the session ends
  // (SIGTERM), switches the tunnel off and gives the desktop its own proxy back.
  void theAutostartEntryStartsAClientThatConnectsByItself() {
    quorvex::test::ClientInstall install(world_);
    QVERIFY(ConnectsAtStart(install, "111", "global"));
    const std::string out = quorvex::FolderOf(QUORVEX_CLI_BINARY);
    fs::create_directories(install.dir() + "font");
    fs::copy_file(out + "quorvex", install.dir() + "quorvex");
    fs::copy_file(out + "font/RobotoRegular.ttf", install.dir() + "font/RobotoRegular.ttf");
    quorvex::test::SetUsersOwnProxy();
    const std::string users_own = quorvex::test::DesktopProxyDump();
    std::string output;
    QVERIFY2(install.Cli("autostart on", &output) == 0, output.c_str());
    const std::string entry = quorvex::AutostartEntryPath();
    const std::string text = quorvex::ReadFileText(entry);
    QVERIFY(install.Cli("autostart off") == 0);  // the entry is read; the desktop folder is shared
    const std::string exec = "Exec=\"" + install.dir() + "quorvex\" --minimized\n";
    QVERIFY2(text.find(exec) != std::string::npos, text.c_str());

    quorvex::test::TempFolder runtime("autostart-runtime");  // the client's own per-user socket
    quorvex::test::ScopedEnv own_runtime("XDG_RUNTIME_DIR", runtime.Path());
    ChildProcess client;
    QVERIFY(client.Start({install.dir() + "quorvex", "--minimized"}, install.dir() + "quorvex.err"));
    quorvex::ConnectionRecord record;
    QVERIFY2(QTest::qWaitFor([&] { return quorvex::ReadLiveConnectionRecord(install.dir(), record); }, 30000),
             quorvex::ReadFileText(install.dir() + "quorvex.err").c_str());
    QCOMPARE(record.client, std::string("quorvex"));
    QCOMPARE(record.pid, static_cast<int>(client.Pid()));
    QCOMPARE(record.server_id, std::string("111"));
    QVERIFY(record.global_mode);
    QCOMPARE(quorvex::test::FetchThroughProxy(install.http_proxy_port(), world_.http_site().Url("/")),
             std::string(quorvex::test::kSitePage));
    QCOMPARE(client.Stop(SIGTERM, std::chrono::milliseconds(30000)), 0);
    QVERIFY(!quorvex::ReadLiveConnectionRecord(install.dir(), record));
    QCOMPARE(quorvex::test::DesktopProxyDump(), users_own);
  }

  // A connect at start that fails is said in the tray (or the title without one) and leaves
  // the window usable: no box waits for a user who is not there. A connect by hand after it
  // remembers its server for the next start.
  void connectAtStartFailureIsSaidWithoutABox() {
    for (const bool tray : {true, false}) {
      quorvex::test::ClientInstall install(world_);
      QVERIFY(ConnectsAtStart(install, "999", "global"));
      const std::string settings = install.dir() + quorvex::kLocalSettingsName;
      BoxAnswerer boxes;
      auto window = OpenWindow(install, [tray](quorvex::ui::MainWndOptions& options) {
        options.tray_available = [tray] { return tray; };
      });
      QTRY_VERIFY_WITH_TIMEOUT(!window->start_notice().isEmpty() && !window->control().WorkersRunning(),
                               kRequestWaitMs);
      QCOMPARE(window->start_notice(),
               QStringLiteral("Quorvex did not connect at start: The server is not available."));
      if (tray)
        QVERIFY(window->TrayToolTip().contains(window->start_notice()));
      else
        QVERIFY(window->windowTitle().endsWith(window->start_notice()));
      QVERIFY(!window->connected());
      QCOMPARE(TextOf(window.get(), "VPNNotice"), QStringLiteral("VPN is Off"));
      QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('|'))));
      if (tray) continue;
      // The user connects by hand: the notice goes, and this server is the next start's.
      window->ClickOn(QStringLiteral("node_fastBtn"));
      QTRY_VERIFY_WITH_TIMEOUT(window->connected(), kRequestWaitMs);
      QVERIFY(window->start_notice().isEmpty());
      QCOMPARE(quorvex::ReadProfileValue(settings, quorvex::kConfigSection, quorvex::kLastServerKey),
               std::string("vip"));
      QCOMPARE(quorvex::ReadProfileValue(settings, quorvex::kConfigSection, quorvex::kLastModeKey),
               std::string("global"));
    }
  }

  // Whole-machine mode from the window with a stand-in quorvex-netd that sets the kill switch
  // but refuses the mode: the side menu's kill switch and local-network switch reach the
  // helper from the click, the refusal is shown, and after the failed connect the window says
  // that the block holds and offers to lift it, which asks the helper to give the network back.
  void machineSwitchesReachTheHelperAndTheBlockShowsAfterAFailure() {
    quorvex::test::ClientInstall install(world_);
    QVERIFY(MatchRelease(install, quorvex::test::ShippedDemoData()));
    QVERIFY(install.SignIn());
    quorvex::test::TempFolder helper_folder("ui-netd");
    const QString socket = QString::fromStdString(helper_folder.Path()) + QStringLiteral("netd.sock");
    quorvex::test::ScopedEnv helper_path("QUORVEX_NETD_SOCKET", socket.toStdString());
    QLocalServer helper;
    QVERIFY(helper.listen(socket));
    QStringList requests;
    QObject::connect(&helper, &QLocalServer::newConnection, &helper, [&helper, &requests] {
      QLocalSocket* peer = helper.nextPendingConnection();
      QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, &requests] {
        while (peer->canReadLine()) {
          const QString line = QString::fromUtf8(peer->readLine()).trimmed();
          requests.append(line);
          peer->write(line.startsWith(QStringLiteral("up ")) ? "error refused by the test\n" : "ok\n");
        }
      });
    });
    BoxAnswerer boxes;
    auto window = OpenWindow(install);
    QTRY_VERIFY_WITH_TIMEOUT(window->signed_in(), kRequestWaitMs);
    for (const char* name : {"side_machineBtn", "side_blockBtn", "side_lanBtn"}) QVERIFY2(Click(window.get(), name), name);
    QVERIFY(Click(window.get(), "startEndBtn"));
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.texts.isEmpty() && !window->control().WorkersRunning(), kRequestWaitMs);
    QVERIFY2(boxes.texts.first().contains(QStringLiteral("refused by the test")), qPrintable(boxes.texts.first()));
    const QString asked = requests.join(QLatin1Char('|'));
    QVERIFY2(!requests.isEmpty() && requests.first().startsWith(QStringLiteral("block lan=0")), qPrintable(asked));
    QVERIFY2(asked.contains(QStringLiteral("|up ")) && asked.contains(QStringLiteral(" block=1")), qPrintable(asked));
    QVERIFY(!window->connected());
    QVERIFY(window->control().machine_block_holds());
    QVERIFY(TextOf(window.get(), "side_machineNotice").contains(QStringLiteral("Nothing leaves the machine")));
    QVERIFY(window->TrayToolTip().contains(QStringLiteral("Nothing leaves the machine")));
    QVERIFY(Click(window.get(), "SideEdgeBtn"));
    auto* lift = Find<QPushButton>(window.get(), "side_liftBlockBtn");
    QVERIFY(lift != nullptr && lift->isVisible() && !lift->accessibleName().isEmpty());

    lift->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window->control().machine_block_holds() && lift->isEnabled(), kRequestWaitMs);
    QVERIFY2(requests.last() == QStringLiteral("restore"), qPrintable(requests.join(QLatin1Char('|'))));
    QVERIFY(!TextOf(window.get(), "side_machineNotice").contains(QStringLiteral("Nothing leaves")));
    QVERIFY(!lift->isVisible());
    QCOMPARE(boxes.texts.size(), 1);
  }

  // A desktop whose proxy settings are not ours (Xfce): the tunnel comes up, the desktop is
  // left as it is, and a box names the proxy the user's programs should use.
  void unmanagedDesktopNamesTheProxyToUse() {
    quorvex::test::ClientInstall install(world_);
    QVERIFY(install.SignIn());
    quorvex::test::ScopedEnv xfce("XDG_CURRENT_DESKTOP", "XFCE");
    quorvex::test::SetUsersOwnProxy();
    const std::string users_own = quorvex::test::DesktopProxyDump();
    BoxAnswerer boxes;
    auto window = OpenWindow(install);
    QVERIFY(PressTheButtonSignedIn(window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(window->connected(), kRequestWaitMs);
    QTRY_COMPARE(boxes.texts.size(), 1);
    QCOMPARE(boxes.texts.first(),
             QStringLiteral("Your desktop's proxy settings are not managed by Quorvex, so they were left as they are. "
                            "Set your programs' proxy to http://127.0.0.1:%1, or choose whole-machine mode to carry every "
                            "program's traffic.")
                 .arg(install.http_proxy_port()));
    QCOMPARE(quorvex::test::DesktopProxyDump(), users_own);
    QCOMPARE(quorvex::test::FetchThroughProxy(install.http_proxy_port(), world_.http_site().Url("/")),
             std::string(quorvex::test::kSitePage));
    QVERIFY(Click(window.get(), "startEndBtn"));
    QTRY_VERIFY_WITH_TIMEOUT(!window->connected() && !window->control().WorkersRunning(), kRequestWaitMs);
    QCOMPARE(boxes.texts.size(), 1);
    QCOMPARE(quorvex::test::DesktopProxyDump(), users_own);
  }
};

QTEST_MAIN(WindowFlowsE2eTest)
#include "window_flows_e2e_test.moc"
