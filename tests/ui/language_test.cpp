// The window client in other languages under the offscreen platform: every text it shows
// passes through translation (a pseudo-translation puts each translated text in brackets),
// the side menu switches the language at once and keeps the choice, Persian mirrors the
// window.
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "core_texts.h"
#include "language.h"
#include "main_layout.h"
#include "main_wnd.h"
#include "offline_window.h"
#include "pseudo_check.h"
#include "server_list.h"
#include "service/json_util.h"
#include "service/local_settings.h"
#include "window_helpers.h"

using quorvex::test::Find;
using quorvex::test::OfflineWindow;
using quorvex::test::TextOf;
using quorvex::test::UntranslatedTexts;
using quorvex::ui::CMainWnd;

namespace {

// Chooses a language in the side menu, as a user does.
void Choose(CMainWnd* window, const char* code) {
  window->OpenPage(quorvex::ui::kPageSide);
  auto* box = Find<QComboBox>(window, QStringLiteral("side_language"));
  box->setCurrentIndex(box->findData(QString::fromLatin1(code)));
}

// Shows every page of every stacked widget under `root` in turn and collects what did not pass.
QStringList WalkPages(QWidget* root, const QStringList& service) {
  QStringList found;
  for (QStackedWidget* stack : root->findChildren<QStackedWidget*>()) {
    if (!stack->isVisible()) continue;
    for (int page = 0; page < stack->count(); ++page) {
      stack->setCurrentIndex(page);
      found += UntranslatedTexts(stack->currentWidget(), service);
    }
  }
  return found;
}

}  // namespace

class LanguageTest : public QObject {
  Q_OBJECT

 private slots:
  void localesFindTheirTranslation() {
    const struct {
      const char* locale;
      const char* language;
    } cases[] = {
        {"zh_CN", "zh_CN"}, {"zh_SG", "zh_CN"}, {"zh_TW", "zh_TW"}, {"zh_HK", "zh_TW"}, {"zh_Hant_CN", "zh_TW"},
        {"fa_IR", "fa"},    {"fa_AF", "fa"},    {"ru_RU", "ru"},    {"ru_UA", "ru"},    {"en_US", "en"},
        {"de_DE", "en"},    {"ar_EG", "en"},    {"C", "en"},
    };
    for (const auto& c : cases)
      QCOMPARE(quorvex::i18n::LanguageForLocale(QLocale(QString::fromLatin1(c.locale))), std::string(c.language));
  }

  // Every page, box and menu under the pseudo-translation: a text without brackets is one
  // that no translator could reach.
  void everyTextPassesTranslation() {
    quorvex::i18n::CLanguage pseudo;
    QVERIFY(pseudo.ApplyFile(QStringLiteral(QUORVEX_PSEUDO_QM)));
    OfflineWindow offline;
    CMainWnd* window = offline.window.get();
    QStringList found = UntranslatedTexts(window);
    for (const auto display : {quorvex::ui::Display::kConnecting, quorvex::ui::Display::kConnected,
                               quorvex::ui::Display::kDisconnecting, quorvex::ui::Display::kDisconnected}) {
      window->ShowDisplay(display);
      found += UntranslatedTexts(window);
    }
    for (const char* name : {"unreachableNotice", "unreachableBtn"}) Find<QWidget>(window, name)->show();
    found += UntranslatedTexts(window);
    for (int page = quorvex::ui::kPageSide; page <= quorvex::ui::kPageUpdate; ++page) {
      window->OpenPage(page);
      found += UntranslatedTexts(window);
      found += WalkPages(Find<QStackedWidget>(window, QStringLiteral("popupWndLayout"))->currentWidget(), {});
    }
    window->ClosePopup();

    // The message boxes of the connect outcomes: the window's own texts and the core's; a
    // refusal shows the service's text as sent.
    const QString refusal = QStringLiteral("Refused by the service");
    QStringList boxes;
    quorvex::ui::SetMessageBoxHook([&](quorvex::ui::CMessageBoxErrorWnd& box) {
      found += UntranslatedTexts(&box, {refusal});
      boxes.append(box.findChild<QLabel*>(QStringLiteral("tip_lab"))->text());
      box.findChild<QPushButton*>(QStringLiteral("ok_btn"))->click();
    });
    offline.Post(quorvex::kNetworkFailure);
    offline.Post(quorvex::kServiceRefused, "Refused by the service");
    offline.Post(quorvex::kNetworkFailure, "The local HTTP proxy could not be started.");
    QTRY_COMPARE(boxes.size(), 3);
    quorvex::ui::SetMessageBoxHook(nullptr);
    QVERIFY(boxes[0].startsWith(QLatin1Char('[')));
    QCOMPARE(boxes[2], QStringLiteral("[The local HTTP proxy could not be started.]"));

    // The ping prompt over the window.
    window->ClickOn(QStringLiteral("node_pingBtn"));
    QTRY_VERIFY(window->mask() != nullptr && window->mask()->isVisible());
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top != window) found += UntranslatedTexts(top);
    window->mask()->close();

    // The tray: its menu and tooltip.
    for (QAction* action : window->tray().contextMenu()->actions())
      if (!quorvex::test::PassedTranslation(action->text())) found.append(QStringLiteral("tray: ") + action->text());
    if (!quorvex::test::PassedTranslation(window->TrayToolTip()))
      found.append(QStringLiteral("tray tooltip: ") + window->TrayToolTip());
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
  }

  // The server list's rows: names come from the service, every other text is translated.
  void serverListPassesTranslation() {
    quorvex::i18n::CLanguage pseudo;
    QVERIFY(pseudo.ApplyFile(QStringLiteral(QUORVEX_PSEUDO_QM)));
    std::string answer =
        "{'serverlist': {'Asia': {'Japan': [{'serverid': '7', 'servername': 'Tokyo 1', 'country': 'JP',"
        " 'recommend': true, 'video': true, 'group': 'free'}]}}}";
    for (char& c : answer)
      if (c == '\'') c = '"';
    Json::Value document;
    QVERIFY(quorvex::ParseJsonObject(answer, document));
    const quorvex::RegionMap regions = quorvex::ReadRegionMap(document);
    const QStringList service{QStringLiteral("Tokyo 1"), QStringLiteral("Japan"), QStringLiteral("Asia")};
    QWidget host;
    host.resize(360, 604);
    quorvex::ui::MainLayout ui = quorvex::ui::BuildMainLayout(&host);
    quorvex::ui::CServerListView view(ui, [](QPushButton*) {});
    host.show();
    ui.popupWndLayout->setCurrentIndex(quorvex::ui::kPageServers);
    ui.popupWndLayout->show();
    QStringList found;
    for (const int tab : {quorvex::ui::kTabRecommend, quorvex::ui::kTabAll, quorvex::ui::kTabStreaming}) {
      view.Build(tab, regions, false);
      // Every node open, so its servers are shown.
      for (QPushButton* fold : host.findChildren<QPushButton*>(QStringLiteral("node_foldBtn"))) fold->setChecked(true);
      // Rows added to a shown list are shown by the next pass of the event loop.
      const auto server_shown = [&host] {
        const QList<QPushButton*> rows = host.findChildren<QPushButton*>();
        return std::any_of(rows.cbegin(), rows.cend(),
                           [](QPushButton* row) { return row->text() == QStringLiteral("Tokyo 1") && row->isVisible(); });
      };
      QTRY_VERIFY(server_shown());
      found += UntranslatedTexts(&host, service);
    }
    view.SearchOn();
    ui.node_search->setText(QStringLiteral("tokyo"));
    view.SearchText(regions);
    QTRY_VERIFY(host.findChild<QPushButton*>(QStringLiteral("node_SearchBtn")) != nullptr &&
                host.findChild<QPushButton*>(QStringLiteral("node_SearchBtn"))->isVisible());
    found += UntranslatedTexts(&host, service);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
  }

  // The core's English texts reach the window in its language, those with a path, a port or a
  // program too; a text of the service is shown as sent.
  void coreTextsFollowTheLanguage() {
    OfflineWindow offline;
    Choose(offline.window.get(), "ru");
    QTRY_COMPARE(quorvex::i18n::CurrentLanguage(), std::string("ru"));
    const struct {
      const char* core;
      const char* shown;
    } cases[] = {
        {"VPN is Off", "VPN выключен"},
        {"The VMess core (/opt/q/quorproxy/quorlink) is missing.", "Ядро VMess (/opt/q/quorproxy/quorlink) отсутствует."},
        {"Port 127.0.0.1:10808, which the VMess core needs, is in use by nc (pid 42). Close it and connect again.",
         "Порт 127.0.0.1:10808, нужный ядру VMess, занят: nc (pid 42). Закройте программу и подключитесь снова."},
        {"Your account has expired", "Your account has expired"},
        {"", ""},
    };
    for (const auto& c : cases) QCOMPARE(quorvex::ui::CoreText(c.core), QString::fromUtf8(c.shown));
    Choose(offline.window.get(), "en");
    QTRY_COMPARE(quorvex::ui::CoreText("The VMess core (/q) is missing."), QStringLiteral("The VMess core (/q) is missing."));
  }

  // The side menu's choice changes the shown texts at once, is saved, and is the language of
  // the next start.
  void sideMenuSwitchesLanguage() {
    OfflineWindow offline;
    CMainWnd* window = offline.window.get();
    Choose(offline.window.get(), "en");
    QCOMPARE(TextOf(window, "HelpCenter"), QStringLiteral("Help Center"));
    QCOMPARE(TextOf(window, "VPNNotice"), QStringLiteral("VPN is Off"));

    Choose(offline.window.get(), "ru");
    QTRY_COMPARE(TextOf(window, "HelpCenter"), QStringLiteral("Справка"));
    QCOMPARE(TextOf(window, "VPNNotice"), QStringLiteral("VPN выключен"));
    QCOMPARE(TextOf(window, "side_nickNameBtn"), QStringLiteral("Вход/выход"));
    QVERIFY(window->TrayToolTip().contains(QStringLiteral("VPN выключен")));
    QCOMPARE(window->tray().contextMenu()->actions().first()->text(), QStringLiteral("Показать окно"));
    QCOMPARE(Find<QComboBox>(window, QStringLiteral("side_language"))->currentData().toString(), QStringLiteral("ru"));
    QCOMPARE(quorvex::ReadProfileValue(offline.folder.Path() + "local.cfg", "config", "language"), std::string("ru"));
    // Qt's own texts (the fields' edit menus) come from Qt's translations.
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("&Копировать"));

    // A connected display set from code follows too.
    window->ShowDisplay(quorvex::ui::Display::kConnected);
    Choose(offline.window.get(), "zh_TW");
    QTRY_COMPARE(TextOf(window, "HelpCenter"), QStringLiteral("說明中心"));
    QCOMPARE(TextOf(window, "VPNNotice"), QStringLiteral("VPN 已開啟"));
    QCOMPARE(Find<QPushButton>(window, QStringLiteral("startEndBtn"))->accessibleName(), QStringLiteral("中斷連線"));

    offline.Open();
    QCOMPARE(TextOf(offline.window.get(), "HelpCenter"), QStringLiteral("說明中心"));
    Choose(offline.window.get(), "en");
    QTRY_COMPARE(TextOf(offline.window.get(), "HelpCenter"), QStringLiteral("Help Center"));
  }

  // Persian: the layouts and the controls placed by coordinates are mirrored; back in English
  // everything is where it was.
  void persianMirrorsTheWindow() {
    OfflineWindow offline;
    CMainWnd* window = offline.window.get();
    auto* side = Find<QPushButton>(window, QStringLiteral("SideEdgeBtn"));
    auto* close = Find<QPushButton>(window, QStringLiteral("closeBtn"));
    const QRect side_ltr = side->geometry(), close_ltr = close->geometry();
    Choose(offline.window.get(), "fa");
    QTRY_COMPARE(window->layoutDirection(), Qt::RightToLeft);
    QTRY_COMPARE(TextOf(window, "HelpCenter"), QStringLiteral("مرکز راهنما"));
    QCOMPARE(side->geometry(), QRect(360 - side_ltr.right() - 1, side_ltr.y(), side_ltr.width(), side_ltr.height()));
    QCOMPARE(close->geometry().x(), 360 - close_ltr.right() - 1);
    // The side panel (in its scroll area) opens from the right edge.
    auto* panel = Find<QWidget>(window, QStringLiteral("sideScroll"));
    QCOMPARE(panel->geometry().right(), 359);
    Choose(offline.window.get(), "en");
    QTRY_COMPARE(window->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(side->geometry(), side_ltr);
    QCOMPARE(panel->geometry().x(), 0);
  }
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
