// The window client against the whole product on loopback (demo service, ss-server, a web
// site, an installation folder with private desktop proxy settings): driven by control name,
// message boxes answered through the hook.
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrl>
#include <QtTest>
#include <fstream>
#include <memory>

#include "common/files.h"
#include "common/settings.h"
#include "connect_fixture.h"
#include "e2e_window.h"
#include "main_wnd.h"
#include "window_helpers.h"

using quorvex::test::BoxAnswerer;
using quorvex::test::Click;
using quorvex::test::Find;
using quorvex::test::OpenWindow;
using quorvex::test::PageOf;
using quorvex::test::Rows;
using quorvex::test::TextOf;
using quorvex::ui::CMainWnd;

namespace {

constexpr int kConnectWaitMs = 30000;
constexpr int kRequestWaitMs = 15000;

// The visible lock images of the row that holds `button`, and of the node row above it.
bool RowLocked(QPushButton* button) {
  QWidget* row = button->parentWidget();
  for (QLabel* lock : row->findChildren<QLabel*>(QStringLiteral("node_lock"), Qt::FindDirectChildrenOnly))
    if (!lock->isHidden()) return true;
  return false;
}

// Takes the links the window hands to the desktop instead of a browser.
class LinkCatcher : public QObject {
  Q_OBJECT

 public:
  LinkCatcher() {
    for (const char* scheme : {"http", "https"})
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
  }
  ~LinkCatcher() override {
    for (const char* scheme : {"http", "https"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  }
  QStringList opened;

 public slots:
  void Open(const QUrl& url) { opened.append(url.toString()); }
};

// A copy of the demo data with hostile content: a very long server name and notice, an
// unknown country code, an advert "image" that is no image.
std::string HostileData(const std::string& folder) {
  return quorvex::test::EditedDemoData(folder, [](Json::Value& data) {
    data["servers"][0]["servername"] = std::string(3000, 'W');
    data["servers"][1]["country"] = "ZZ";
    data["notice"]["title"] = std::string(2000, 'T');
    data["notice"]["content"] = std::string(20000, 'c');
    data["adimg"][0]["img"] = "{base}/update/main.dat";
    return true;
  });
}

}  // namespace

class WindowE2eTest : public QObject {
  Q_OBJECT

 private:
  quorvex::test::ConnectWorld world_;

 private slots:
  void initTestCase() { QVERIFY(world_.Start()); }

  // Without the engine nothing can connect: the box says what is missing on this machine,
  // and the server, which is not at fault, is not reported. First: the engine, once bound,
  // stays bound for the life of the process.
  void missingEngineIsNotBlamedOnTheServer() {
    quorvex::test::ClientInstall install(world_, false);
    QVERIFY(install.SignIn());
    BoxAnswerer boxes;
    auto window = OpenWindow(install);
    QTRY_VERIFY_WITH_TIMEOUT(window->signed_in(), kRequestWaitMs);
    const int reports = quorvex::test::ConnectRequestsOfType(world_.service(), 3);
    Rows(window.get(), "subNodeBtn", "Tokyo 01").value(0)->click();
    QCOMPARE(window->selected_node_key(), std::string("101"));
    QCOMPARE(TextOf(window.get(), "selectBtn"), QStringLiteral("Tokyo 01"));
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.texts.isEmpty(), kConnectWaitMs);
    QVERIFY2(boxes.texts.first().startsWith(QStringLiteral("The tunnel engine (liblinks.so) could not be loaded")),
             qPrintable(boxes.texts.first()));
    QTRY_VERIFY_WITH_TIMEOUT(!window->control().WorkersRunning(), kRequestWaitMs);
    QCOMPARE(quorvex::test::ConnectRequestsOfType(world_.service(), 3), reports);
    QCOMPARE(window->connect_mode(), 1);
    QVERIFY(!window->connected());
    QCOMPARE(TextOf(window.get(), "VPNNotice"), QStringLiteral("VPN is Off"));
    QVERIFY(Find(window.get(), "selectBtn")->isEnabled());
  }

  // A newcomer's run: the account saved by quorvex-cli signs the window in at start; it
  // connects, a page loads through the desktop proxy, and signing out while connected takes
  // the tunnel down and puts the desktop back.
  void savedAccountSignsInConnectsAndSignsOut() {
    quorvex::test::ClientInstall install(world_);
    QVERIFY(install.SignIn());
    const std::string desktop_before = quorvex::test::DesktopProxyDump();
    BoxAnswerer boxes;
    auto window = OpenWindow(install);
    QCOMPARE(PageOf(window.get()), quorvex::ui::kPageSplash);
    QTRY_VERIFY_WITH_TIMEOUT(window->signed_in(), kRequestWaitMs);
    // The test's installation is not the release the service lists: the update prompt waits
    // for the automatic sign-in, then shows.
    QVERIFY(window->update_pending());
    QCOMPARE(PageOf(window.get()), quorvex::ui::kPageUpdate);
    QVERIFY(Click(window.get(), "update_cancel"));
    QCOMPARE(PageOf(window.get()), -1);
    QCOMPARE(TextOf(window.get(), "side_nickNameBtn"), QString::fromLatin1(quorvex::test::kPremiumEmail));
    QCOMPARE(TextOf(window.get(), "side_accountType"), QStringLiteral("VIP Account"));
    QCOMPARE(TextOf(window.get(), "selectBtn"), QStringLiteral("The Fastest Server"));
    QCOMPARE(TextOf(window.get(), "account_endTime"), QStringLiteral("End at: 2099-12-31 23:59:59"));
    QVERIFY(!Find(window.get(), "noticeVer")->isHidden());
    QCOMPARE(Find(window.get(), "noticeTitle")->toolTip(), QStringLiteral("Welcome to the Quorvex demo"));
    QVERIFY(!Find(window.get(), "AdverLayout")->isHidden());
    QVERIFY(!Rows(window.get(), "subNodeBtn", "Tokyo 01").isEmpty());
    QVERIFY(window->findChildren<QLabel*>(QStringLiteral("node_lock")).isEmpty());  // premium: no locks
    QVERIFY(boxes.texts.isEmpty());

    // Adverts: the first one shows for two periods, then the rotation moves on.
    QCOMPARE(quorvex::test::AdvertTurns(*window, 4), (QList<int>{0, 0, 1, 0, 1}));
    QVERIFY(window->TimerRunning(Find(window.get(), "buttomAdverBtn"), quorvex::ui::kAdvertTimer));

    QVERIFY(Click(window.get(), "startEndBtn"));
    QCOMPARE(TextOf(window.get(), "VPNNotice"), QStringLiteral("VPN is On"));
    QVERIFY(!Find(window.get(), "connectGif")->isHidden());
    QVERIFY(Find(window.get(), "startEndBtn")->isHidden());
    QCOMPARE(window->selected_node_key(), std::string("vip"));
    QTRY_VERIFY_WITH_TIMEOUT(window->connected(), kConnectWaitMs);
    QVERIFY(boxes.texts.isEmpty());
    QVERIFY(!Find(window.get(), "startEndBtn")->isHidden());
    QVERIFY(Find(window.get(), "connectGif")->isHidden());
    QVERIFY(!Find(window.get(), "selectBtn")->isEnabled());
    QCOMPARE(Find(window.get(), "startEndBtn")->property("bkimage").toString(), QStringLiteral(":/images/main/ON.png"));
    QCOMPARE(quorvex::test::FetchThroughProxy(install.http_proxy_port(), world_.http_site().Url("/")),
             std::string(quorvex::test::kSitePage));
    QVERIFY(window->TrayToolTip().contains(QStringLiteral("VPN is On")));

    // A server chosen while connected changes nothing.
    QVERIFY(Click(window.get(), "subNodeBtn"));
    QCOMPARE(window->selected_node_key(), std::string("vip"));
    QVERIFY(window->connected());

    // Global Mode off: the desktop follows the PAC file at once; on again: everything.
    QVERIFY(Click(window.get(), "side_modeBtn"));
    QVERIFY(window->global_mode_off());
    QTRY_COMPARE(QString::fromStdString(quorvex::test::Gsetting("org.gnome.system.proxy", "mode")),
                 QStringLiteral("'auto'"));
    QVERIFY(Click(window.get(), "side_modeBtn"));
    QVERIFY(!window->global_mode_off());
    QTRY_COMPARE(QString::fromStdString(quorvex::test::Gsetting("org.gnome.system.proxy", "mode")),
                 QStringLiteral("'manual'"));

    // The share text to the clipboard.
    QVERIFY(Click(window.get(), "account_copyBtn"));
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("Copy successful")});
    QCOMPARE(QGuiApplication::clipboard()->text(), TextOf(window.get(), "account_enterUrl"));
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("Get Quorvex: ")));
    boxes.texts.clear();

    QVERIFY(quorvex::FileExists(install.dir() + "local.cfg"));
    QVERIFY(Click(window.get(), "account_signOutBtn"));
    QVERIFY(!Find(window.get(), "connectGif")->isHidden());  // disconnecting
    QVERIFY(!quorvex::FileExists(install.dir() + "local.cfg"));
    QCOMPARE(TextOf(window.get(), "side_nickNameBtn"), QStringLiteral("Sign in/Sign out"));
    QVERIFY(Find(window.get(), "noticeVer")->isHidden());
    QVERIFY(Find(window.get(), "AdverLayout")->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(!window->connected() && TextOf(window.get(), "VPNNotice") == "VPN is Off", kConnectWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!window->control().WorkersRunning(), kRequestWaitMs);
    QCOMPARE(quorvex::test::DesktopProxyDump(), desktop_before);
    QVERIFY(boxes.texts.isEmpty());
    QVERIFY(Rows(window.get(), "subNodeBtn").isEmpty());  // the tree is gone
  }

  // The sign-in form: empty fields send nothing; a refusal shows the service's text; a free
  // account's list shows locks except on free servers, its tabs, folding and the search.
  void signInFormAndServerList() {
    quorvex::test::ClientInstall install(world_);
    BoxAnswerer boxes;
    auto window = OpenWindow(install);
    // No saved account: the splash ends with the update prompt of the out-of-date test folder.
    QTRY_COMPARE_WITH_TIMEOUT(PageOf(window.get()), quorvex::ui::kPageUpdate, kRequestWaitMs);
    QVERIFY(Click(window.get(), "update_cancel"));
    QVERIFY(Click(window.get(), "startEndBtn"));
    QCOMPARE(PageOf(window.get()), quorvex::ui::kPageSign);
    QCOMPARE(Find<QStackedWidget>(window.get(), "sign_signTab")->currentIndex(), 0);
    QVERIFY(!window->account_request_running());

    auto* email = Find<QLineEdit>(window.get(), "sign_customerEdit");
    auto* password = Find<QLineEdit>(window.get(), "sign_passwdEdit");
    email->setText(QString::fromLatin1(quorvex::test::kFreeEmail));
    QVERIFY(Click(window.get(), "sign_loginBtn"));
    QVERIFY(!window->account_request_running());  // no password: nothing sent
    password->setText(QStringLiteral("wrong password"));
    QTest::keyClick(password, Qt::Key_Return);  // Enter signs in like the button
    QVERIFY(window->account_request_running());
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, kRequestWaitMs);
    QVERIFY(!window->signed_in());
    QCOMPARE(PageOf(window.get()), -1);
    QCOMPARE(email->text(), QString::fromLatin1(quorvex::test::kFreeEmail));  // fields kept

    QVERIFY(Click(window.get(), "side_nickNameBtn"));
    password->setText(QString::fromLatin1(quorvex::test::kFreePassword));
    QVERIFY(Click(window.get(), "sign_loginBtn"));
    QTRY_VERIFY_WITH_TIMEOUT(window->signed_in(), kRequestWaitMs);
    QVERIFY(email->text().isEmpty() && password->text().isEmpty());
    QCOMPARE(TextOf(window.get(), "side_accountType"), QStringLiteral("Free Account"));
    QCOMPARE(TextOf(window.get(), "selectBtn"), QStringLiteral("Free Servers"));
    QVERIFY(quorvex::FileExists(install.dir() + "local.cfg"));

    QVERIFY(Click(window.get(), "selectBtn"));
    QCOMPARE(PageOf(window.get()), quorvex::ui::kPageServers);
    // Recommend: Japan holds the free Tokyo 01, so neither its row nor Tokyo 01 is locked;
    // Tokyo 02 is.
    QVERIFY(!RowLocked(Rows(window.get(), "subNodeBtn", "Tokyo 01").value(0)));
    QVERIFY(RowLocked(Rows(window.get(), "subNodeBtn", "Tokyo 02 Streaming").value(0)));
    QVERIFY(!RowLocked(Rows(window.get(), "CountryBtn", "Japan").value(0)));
    QVERIFY(RowLocked(Rows(window.get(), "node_fastBtn").value(0)));
    QVERIFY(Rows(window.get(), "subNodeBtn", "Singapore 01").isEmpty());  // not recommended
    QVERIFY(Rows(window.get(), "CountryBtn", "Singapore").isEmpty());
    QVERIFY(Find(window.get(), "recommend")->styleSheet().contains(QStringLiteral("background:#FF55CEE0")));

    // Folding: built open with the fold button off; the first click only turns it on.
    QPushButton* japan = Rows(window.get(), "CountryBtn", "Japan").value(0);
    QWidget* tokyo = Rows(window.get(), "subNodeBtn", "Tokyo 01").value(0);
    QVERIFY(tokyo->isVisible());
    japan->click();
    QVERIFY(tokyo->isVisible());
    japan->click();
    QVERIFY(!tokyo->isVisible());

    // The rows built from the account's list are announced too.
    int checked = 0;
    const QStringList missing = quorvex::test::InaccessibleControls(window.get(), checked);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
    QVERIFY(checked > 20);

    QVERIFY(Click(window.get(), "streamBtn"));
    QVERIFY(Find(window.get(), "streamBtn")->styleSheet().contains(QStringLiteral("background:#FF55CEE0")));
    QVERIFY(Find(window.get(), "recommend")->styleSheet().contains(QStringLiteral("background:#FFFFFFFF")));
    QVERIFY(!Rows(window.get(), "subMusicNodeBtn", "London 01 Streaming").isEmpty());
    QVERIFY(Rows(window.get(), "subMusicNodeBtn", "Tokyo 01").isEmpty());
    QVERIFY(Click(window.get(), "allBtn"));
    QCOMPARE(Rows(window.get(), "continentBtn").size(), 3);
    QCOMPARE(Rows(window.get(), "allNodeBtn").size(), 11);
    QCOMPARE(Rows(window.get(), "allNodeBtn", "Amsterdam 01").value(0)->property("tag").toInt(), 221);
    QPushButton* europe = Rows(window.get(), "continentBtn", "Europe").value(0);
    QWidget* frankfurt = Rows(window.get(), "allNodeBtn", "Frankfurt 01").value(0);
    europe->click();
    europe->click();
    QVERIFY(!frankfurt->isVisible());

    // Search: by server name only, ASCII case folded.
    auto* search = Find<QLineEdit>(window.get(), "node_search");
    search->setFocus();
    window->Notify(QStringLiteral("setfocus"), search);
    QVERIFY(!Find(window.get(), "node_searchCancel")->isHidden());
    QCOMPARE(search->width(), 290);
    const struct {
      const char* query;
      int matches;
    } queries[] = {{"tokyo", 2}, {"TOKYO 0", 2}, {"Japan", 0}, {"streaming", 3}, {"", 0}};
    for (const auto& query : queries) {
      search->setText(QString::fromLatin1(query.query));
      QCOMPARE(Rows(window.get(), "node_SearchBtn").size(), query.matches);
    }
    search->setText(QStringLiteral("london"));
    // "GB" is not one of the service's codes: the row falls back to the fastest icon.
    QWidget* london = Rows(window.get(), "node_SearchBtn").value(0);
    QCOMPARE(london->parentWidget()->findChild<QLabel*>(QStringLiteral("node_flag"))->property("bkimage").toString(),
             QStringLiteral(":/images/node/icon_fastest.png"));
    QVERIFY(Click(window.get(), "node_searchCancel"));
    QVERIFY(search->text().isEmpty());
    QCOMPARE(Find<QStackedWidget>(window.get(), "nodeTabPage")->currentIndex(), 0);
    QCOMPARE(search->width(), 340);

    // Latency: the labels fill as the workers report.
    QCoreApplication::postEvent(window.get(), new QEvent(quorvex::ui::UM_RUN_PING_TEST));
    QTRY_VERIFY_WITH_TIMEOUT(Find<QLabel>(window.get(), "node_latency") != nullptr &&
                                 Find<QLabel>(window.get(), "node_latency")->text().endsWith(QStringLiteral("ms")),
                             kRequestWaitMs);
    QCOMPARE(PageOf(window.get()), quorvex::ui::kPageServers);
    QVERIFY(boxes.texts.size() == 1);
  }

  // The service's own pages (remote configuration, notice) go to the desktop as one-time
  // loopback links that redirect to the page with the hand-off parameter: the password is
  // never in the link a program is started with. An advert link goes as it is, without it.
  void linksCarryTheHandOffOnlyToTheServicesPages() {
    quorvex::test::ClientInstall install(world_);
    QVERIFY(install.SignIn());
    LinkCatcher links;
    auto window = OpenWindow(install);
    QTRY_VERIFY_WITH_TIMEOUT(window->signed_in(), kRequestWaitMs);
    QVERIFY(Click(window.get(), "gopremiumLab"));
    QVERIFY(Click(window.get(), "HelpCenter"));
    QVERIFY(Click(window.get(), "noticeTitle"));
    QWidget* advert = Find(window.get(), "buttomAdverBtn");
    advert->setProperty("tag", 1);  // the demo's second advert links to "/promo?from=app"
    QVERIFY(Click(window.get(), "buttomAdverBtn"));
    QTRY_COMPARE(links.opened.size(), 4);
    const QString base = QString::fromStdString(world_.service().Base());
    const QString pages[] = {QStringLiteral("/pay?e="), QStringLiteral("/help?e="), QStringLiteral("/notice?e=")};
    for (int i = 0; i < 3; ++i) {
      const QUrl local(links.opened[i]);
      QCOMPARE(local.host(), QStringLiteral("127.0.0.1"));
      QVERIFY(!links.opened[i].contains(QStringLiteral("e=")));
      QNetworkAccessManager manager;
      manager.setProxy(QNetworkProxy::NoProxy);
      QNetworkRequest request(local);
      request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
      std::unique_ptr<QNetworkReply> reply(manager.get(request));
      QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kRequestWaitMs);
      QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 303);
      const QString location = QString::fromLatin1(reply->rawHeader("Location"));
      QVERIFY2(location.startsWith(base + pages[i]), qPrintable(location));
    }
    QCOMPARE(links.opened[3], base + QStringLiteral("/promo?from=app"));
  }

  // Hostile content in the sign-in answer: the window signs in, stays inside its size, the
  // server list and search work, and an advert that is no image leaves an empty strip.
  void hostileAnswerLeavesTheWindowUsable() {
    quorvex::test::TempFolder data_folder("ui-hostile");
    const std::string data = HostileData(data_folder.Path());
    QVERIFY(!data.empty());
    quorvex::test::ConnectWorld world;
    QVERIFY(world.Start(data));
    quorvex::test::ClientInstall install(world);
    QVERIFY(install.SignIn());
    BoxAnswerer boxes;
    auto window = OpenWindow(install);
    QTRY_VERIFY_WITH_TIMEOUT(window->signed_in(), kRequestWaitMs);
    QCOMPARE(window->size(), QSize(360, 604));
    QVERIFY(Find(window.get(), "noticeTitle")->width() <= 360);
    QVERIFY(!Find(window.get(), "AdverLayout")->isHidden());
    QVERIFY(Click(window.get(), "update_cancel"));
    QVERIFY(Click(window.get(), "selectBtn"));
    QVERIFY(!Rows(window.get(), "subNodeBtn", QString(3000, QLatin1Char('W'))).isEmpty());
    auto* search = Find<QLineEdit>(window.get(), "node_search");
    search->setText(QStringLiteral("wwww"));
    QCOMPARE(Rows(window.get(), "node_SearchBtn").size(), 1);
    QVERIFY(Click(window.get(), "node_searchCancel"));
    // Choosing the long-named server puts the selection area back inside the window.
    Rows(window.get(), "subNodeBtn", QString(3000, QLatin1Char('W'))).value(0)->click();
    QWidget* selection = Find(window.get(), "SelectLayout");
    QVERIFY(selection->geometry().left() >= 0 && selection->geometry().right() < 360);
    QTRY_VERIFY_WITH_TIMEOUT(!window->control().WorkersRunning(), kConnectWaitMs);
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QStringLiteral(" | "))));
  }

  // The update prompt's "Update": with the updater in place it starts quorvex-update of the
  // program folder and ends the client. When the updater cannot start, or "update.json" cannot
  // be written for it, the client says so and stays: nothing would start it again.
  void updatePromptButtons() {
    const struct {
      const char* what;
      bool with_updater;
      bool description_writable;
      const char* box;  // "" = none
    } cases[] = {
        {"updater starts", true, true, ""},
        {"no updater", false, true, "Unable to update, please check if the update program exists！"},
        {"update.json cannot be written", true, false,
         "Unable to update, the update information could not be written to the program folder！"},
    };
    for (const auto& c : cases) {
      qInfo() << c.what;
      quorvex::test::ClientInstall install(world_);
      const std::string marker = install.dir() + "updater-started";
      if (c.with_updater) {
        QVERIFY(quorvex::WriteFileText(install.dir() + "quorvex-update", "#!/bin/sh\ntouch \"" + marker + "\"\n",
                                       0755) == 1);
      }
      // A folder in its place: no write or rename can make it the description.
      if (!c.description_writable) QVERIFY(quorvex::CreateFolders(install.dir() + "update.json/"));
      BoxAnswerer boxes;
      auto window = OpenWindow(install);
      QTRY_COMPARE_WITH_TIMEOUT(PageOf(window.get()), quorvex::ui::kPageUpdate, kRequestWaitMs);
      QVERIFY(window->update_pending());
      QVERIFY(Click(window.get(), "update_sure"));
      if (*c.box == '\0') {
        QTRY_VERIFY(!window->isVisible());  // the exit sequence ran
        QTRY_VERIFY_WITH_TIMEOUT(quorvex::FileExists(marker), kRequestWaitMs);
        QVERIFY(boxes.texts.isEmpty());
      } else {
        QCOMPARE(boxes.texts, QStringList{QString::fromUtf8(c.box)});
        QCoreApplication::processEvents();
        QVERIFY(window->isVisible());
        QVERIFY(!quorvex::FileExists(marker));
      }
    }
  }

  // Sign-up shows page 6; the forgotten password's countdown and its end by Submit; a reset
  // with the mailed code signs in.
  void signUpAndPasswordReset() {
    quorvex::test::ClientInstall install(world_);
    BoxAnswerer boxes;
    auto window = OpenWindow(install);
    QTRY_COMPARE_WITH_TIMEOUT(PageOf(window.get()), quorvex::ui::kPageUpdate, kRequestWaitMs);
    QVERIFY(Click(window.get(), "update_cancel"));
    QVERIFY(Click(window.get(), "side_nickNameBtn"));
    QVERIFY(Click(window.get(), "sign_createBtn"));
    QCOMPARE(Find<QStackedWidget>(window.get(), "sign_signTab")->currentIndex(), 1);
    const QString email = QStringLiteral("newcomer@demo.quorvex.test");
    Find<QLineEdit>(window.get(), "reg_customerEdit")->setText(email);
    Find<QLineEdit>(window.get(), "reg_passwdEdit")->setText(QStringLiteral("first-pass-1"));
    QVERIFY(Click(window.get(), "sign_registerBtn"));
    QTRY_VERIFY_WITH_TIMEOUT(window->signed_in(), kRequestWaitMs);
    QCOMPARE(PageOf(window.get()), quorvex::ui::kPageUpdate);
    QVERIFY(Click(window.get(), "update_cancel"));
    QVERIFY(Click(window.get(), "side_nickNameBtn"));  // signed in: the account page
    QCOMPARE(PageOf(window.get()), quorvex::ui::kPageAccount);
    QVERIFY(Click(window.get(), "account_signOutBtn"));

    QVERIFY(Click(window.get(), "side_nickNameBtn"));
    QVERIFY(Click(window.get(), "sign_forgotBtn"));
    QVERIFY(!Find(window.get(), "sign_forgotTitle")->isHidden());
    QVERIFY(Find(window.get(), "sign_inBtn")->isHidden());
    QVERIFY(Click(window.get(), "sign_sendVerification"));
    QVERIFY(!Find(window.get(), "forget_emailTip")->isHidden());
    Find<QLineEdit>(window.get(), "forget_CustomerEdit")->setText(email);
    QPushButton* send = Find<QPushButton>(window.get(), "sign_sendVerification");
    QVERIFY(Click(window.get(), "sign_sendVerification"));
    QVERIFY(Find(window.get(), "forget_emailTip")->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(send->text(), QStringLiteral("60s"), kRequestWaitMs);
    QVERIFY(!send->isEnabled());
    QVERIFY(!Find(window.get(), "forget_passwdLayout")->isHidden());
    QVERIFY(window->TimerRunning(send, quorvex::ui::kCountdownTimer));
    window->Notify(QStringLiteral("timer"), send, quorvex::ui::kCountdownTimer);
    QCOMPARE(send->text(), QStringLiteral("59 s"));
    for (int tick = 2; tick < 60; ++tick) window->Notify(QStringLiteral("timer"), send, quorvex::ui::kCountdownTimer);
    QCOMPARE(send->text(), QStringLiteral("1 s"));
    QVERIFY(!send->isEnabled());
    window->Notify(QStringLiteral("timer"), send, quorvex::ui::kCountdownTimer);
    QCOMPARE(send->text(), QStringLiteral("Send Verification code"));
    QVERIFY(send->isEnabled());
    QVERIFY(!window->TimerRunning(send, quorvex::ui::kCountdownTimer));

    // A second code; Submit with the code missing still ends the countdown.
    QVERIFY(Click(window.get(), "sign_sendVerification"));
    QTRY_COMPARE_WITH_TIMEOUT(send->text(), QStringLiteral("60s"), kRequestWaitMs);
    Find<QLineEdit>(window.get(), "forget_passwdEdit")->setText(QStringLiteral("second-pass-2"));
    QVERIFY(Click(window.get(), "sign_submitBtn"));
    QVERIFY(send->isEnabled());
    QCOMPARE(send->text(), QStringLiteral("Send Verification code"));
    QVERIFY(!window->TimerRunning(send, quorvex::ui::kCountdownTimer));
    QVERIFY(!window->account_request_running());
    Find<QLineEdit>(window.get(), "forget_VerCodeEdit")
        ->setText(QString::fromStdString(world_.service().LastCode(email.toStdString())));
    QVERIFY(Click(window.get(), "sign_submitBtn"));
    QTRY_VERIFY_WITH_TIMEOUT(window->signed_in(), kRequestWaitMs);
    QCOMPARE(TextOf(window.get(), "side_nickNameBtn"), email);
    QVERIFY(boxes.texts.isEmpty());
  }
};

QTEST_MAIN(WindowE2eTest)
#include "window_e2e_test.moc"
