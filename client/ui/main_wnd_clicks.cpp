// The click table of the main window: sender name -> action.

#include <unistd.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStackedWidget>

#include "control/connection_control.h"
#include "core_texts.h"
#include "control/update_check.h"
#include "main_layout.h"
#include "main_wnd.h"
#include "message_box.h"
#include "ping_mask.h"
#include "server_list.h"

namespace quorvex::ui {

// Ties the object name of a clicked control to its action in clicks_. Many actions that need an
// account first call NeedsAccount, which sends a guest to the sign-in page through the table's own
// "side_nickNameBtn" entry and returns true, so that the caller stops. The connect and disconnect
// clicks set the display first and then start the flow, and a new connect is held back while the
// control's workers run. StartUpdater ends the path of the update page: it launches the updater
// and then asks the window to exit.
bool CMainWnd::NeedsAccount() {
  if (signed_in_) return false;
  // This cannot loop: with signed_in_ false that entry opens the sign-in page and never calls
  // NeedsAccount.
  ClickOn(QStringLiteral("side_nickNameBtn"));
  return true;
}

void CMainWnd::BuildClickTable() {
  // Stores one copy of the action under each name. QHash::insert replaces an existing entry, so a
  // name listed twice would keep only its last action.
  auto on = [this](std::initializer_list<const char*> names, std::function<void(QWidget*)> action) {
    for (const char* name : names) clicks_.insert(QString::fromLatin1(name), action);
  };
  on({"smallBtn"}, [this](QWidget*) { showMinimized(); });
  on({"closeBtn"}, [this](QWidget*) { CloseToBackground(); });
  on({"startEndBtn"}, [this](QWidget*) {
    if (NeedsAccount()) return;
    // Tested before the workers, so that a click with the tunnel up means disconnect and never
    // reaches the connect steps below.
    if (connected_) {
      ShowDisplay(Display::kDisconnecting);
      StartConnectFlow(kActionDisconnect, selected_node_key_);
      return;
    }
    if (control_->WorkersRunning()) return;  // a connect or disconnect is already under way
    // One tunnel per installation: another client's is shown, and ended only on purpose.
    ConnectionRecord holder;
    // A record with this process's own pid is no other client and does not stop the connect.
    if (ReadLiveConnectionRecord(dir_, holder) && holder.pid != static_cast<int>(::getpid())) {
      // Each single arg() fills the lowest marker left, so the client takes %1 and the pid %2; the
      // last call fills %3 to %5 together.
      const QString text = tr("The VPN is on in %1 (pid %2): %3 server %4, %5. Switch it off?")
                               .arg(QString::fromStdString(holder.client))
                               .arg(holder.pid)
                               .arg(QString::fromStdString(holder.protocol), QString::fromStdString(holder.server_id),
                                    CoreText(ModeText(holder)));
      // The && makes the order matter: the other client is asked only after the user pressed the
      // button, and the second box appears only if asking failed.
      if (ShowMessageBox(this, text, tr("Switch off")) == 1 && !AskHolderToDisconnect(dir_))
        ShowMessageBox(this, tr("The other client could not be asked to switch off."));
      // Returns whatever the answer was; connecting here takes another click once the other tunnel
      // is gone.
      return;
    }
    // With no server chosen yet, the account type picks the same keys as the "node_fastBtn" and
    // "node_freeBtn" entries. The key is kept, so the later disconnect passes the same one.
    if (selected_node_key_.empty()) selected_node_key_ = vip_account_ ? "vip" : "free";
    ShowDisplay(Display::kConnecting);
    StartConnectFlow(kActionConnect, selected_node_key_);
  });
  on({"SideEdgeBtn"}, [this](QWidget*) { OpenPage(kPageSide); });
  on({"selectBtn", "unreachableBtn"}, [this](QWidget*) {
    if (NeedsAccount()) return;
    OpenPage(kPageServers);
    // Runs the cancel entry after opening the page, so the list starts with search off.
    ClickOn(QStringLiteral("node_searchCancel"));
  });
  on({"side_closeWnd", "account_closeWnd", "node_closeWnd", "ping_cancel", "error_closeWnd", "sign_closeWnd",
      "update_cancel"},
     [this](QWidget*) {
       ClosePopup();
       ui_->forget_passwdLayout->hide();
       ui_->forget_emailTip->hide();
       // Set when the terms or the privacy page was opened from the sign-in page: closing then
       // goes back there. SignInTab is not called, so the tab the user was on stays.
       if (popup_return_page_ == kPageSign) {
         OpenPage(kPageSign);
         // Cleared after one return; otherwise the sign-in page would open again each time it is
         // closed.
         popup_return_page_ = -1;
       }
     });
  on({"node_pingBtn"}, [this](QWidget*) { OpenPingMask(); });
  on({"side_modeBtn"}, [this](QWidget* sender) {
    // The click has already flipped the switch: checked now means it was off before.
    const bool was_selected = !static_cast<QAbstractButton*>(sender)->isChecked();
    // Checked therefore means global mode off. A click that checks the switch gives was_selected
    // false, global_mode_off_ true and SetGlobalMode(false).
    global_mode_off_ = !was_selected;
    // The desktop setting changes at once only while a tunnel is up.
    control_->SetGlobalMode(!global_mode_off_);
  });
  on({"side_machineBtn"}, [this](QWidget* sender) {
    // Checked: on. The running tunnel keeps its mode; the next connect uses this one.
    ChooseMachineMode(static_cast<QAbstractButton*>(sender)->isChecked());
  });
  on({"side_blockBtn"}, [this](QWidget* sender) { ChooseBlockWhenDown(static_cast<QAbstractButton*>(sender)->isChecked()); });
  on({"side_lanBtn"}, [this](QWidget* sender) { ChooseAllowLan(static_cast<QAbstractButton*>(sender)->isChecked()); });
  on({"side_autostartBtn"}, [this](QWidget* sender) { ChooseStartAtLogin(static_cast<QAbstractButton*>(sender)->isChecked()); });
  on({"side_liftBlockBtn"}, [this](QWidget*) { LiftBlock(); });
  on({"side_connectStartBtn"}, [this](QWidget* sender) {
    ChooseConnectAtStart(static_cast<QAbstractButton*>(sender)->isChecked());
  });
  on({"sign_inBtn", "sign_signUpBtn", "sign_signInBtn"}, [this](QWidget*) { SignInTab(); });
  on({"sign_upBtn", "sign_createBtn"}, [this](QWidget*) { SignUpTab(); });
  on({"sign_forgotBtn"}, [this](QWidget*) { ForgotTab(); });
  on({"sign_loginBtn"}, [this](QWidget*) { SignIn(); });
  on({"sign_registerBtn"}, [this](QWidget*) { SignUp(); });
  on({"sign_sendVerification"}, [this](QWidget*) { SendVerification(); });
  on({"sign_submitBtn"}, [this](QWidget*) { ResetPassword(); });
  on({"recommend", "allBtn", "streamBtn"}, [this](QWidget* sender) {
    const QString name = sender->objectName();
    // Remembered for a guest too, but the list is built only when signed in; a successful sign-in
    // starts again at the recommended tab.
    list_tab_ = name == QStringLiteral("recommend") ? kTabRecommend
                : name == QStringLiteral("allBtn")  ? kTabAll
                                                    : kTabStreaming;
    servers_->SetTabColours(list_tab_);
    if (signed_in_) servers_->Build(list_tab_, session_.regions, vip_account_);
  });
  on({"node_searchCancel"}, [this](QWidget*) { servers_->SearchOff(); });
  on({"CountryBtn", "continentBtn"}, [this](QWidget* sender) { servers_->Toggle(sender); });
  on({"subNodeBtn", "allNodeBtn", "subMusicNodeBtn", "node_SearchBtn", "node_freeBtn", "node_fastBtn"},
     [this](QWidget* sender) {
       // A server click is ignored while a tunnel is up or a connect or disconnect runs, so
       // selected_node_key_ cannot change under it.
       if (connected_ || control_->WorkersRunning()) return;
       const QString name = sender->objectName();
       // The two general buttons have fixed keys; a server row uses its number, so a tag of 17
       // gives the key "17".
       const std::string key = name == QStringLiteral("node_freeBtn") ? "free"
                               : name == QStringLiteral("node_fastBtn")
                                   ? "vip"
                                   : std::to_string(sender->property("tag").toInt());
       selected_node_key_ = key;
       ShowDisplay(Display::kConnecting);
       ClosePopup();
       StartConnectFlow(kActionConnect, key);
       // Comes last, when the row's name and key have already been copied, so leaving the search
       // cannot affect the connect.
       if (name == QStringLiteral("node_SearchBtn")) ClickOn(QStringLiteral("node_searchCancel"));
     });
  on({"account_signOutBtn"}, [this](QWidget*) { SignOut(); });
  on({"account_copyBtn"}, [this](QWidget*) { CopyShare(); });
  on({"ping_runTest"}, [this](QWidget*) {
    // Closed before the test starts, so the popup does not cover the window while it runs.
    ClosePopup();
    RunLatencyTest();
  });
  on({"side_about"}, [this](QWidget*) { OpenPage(kPageAbout); });
  on({"termservice", "TermsofService"}, [this](QWidget*) { OpenPage(kPageTerms); });
  on({"privacypolicy"}, [this](QWidget*) { OpenPage(kPagePrivacy); });
  on({"sign_termservice"}, [this](QWidget*) {
    // Remembers where the page was opened from; the close entry uses it to return to the sign-in
    // page.
    popup_return_page_ = kPageSign;
    OpenPage(kPageTerms);
  });
  on({"sign_privacypolicy"}, [this](QWidget*) {
    popup_return_page_ = kPageSign;
    OpenPage(kPagePrivacy);
  });
  on({"side_goLab", "gopremiumLab"}, [this](QWidget*) {
    if (!NeedsAccount()) OpenWebLink(config_.payURL);
  });
  // No account check: this table opens the account page only for a signed-in user.
  on({"account_reNewBtn"}, [this](QWidget*) { OpenWebLink(config_.payURL); });
  on({"HelpCenter"}, [this](QWidget*) {
    if (!NeedsAccount()) OpenWebLink(config_.helpURL);
  });
  on({"livechat", "connectUsBtn"}, [this](QWidget*) {
    if (!NeedsAccount()) OpenWebLink(config_.chatURL);
  });
  on({"ShareVpnBtn"}, [this](QWidget*) {
    if (!NeedsAccount()) OpenPage(kPageAccount);
  });
  // Shared by the three controls at the head of the side menu, and by NeedsAccount. The page is
  // opened first and then set to its sign-in tab, whatever tab it showed last.
  on({"side_nickNameBtn", "side_accountType", "side_headerBtn"}, [this](QWidget*) {
    if (signed_in_) {
      OpenPage(kPageAccount);
      return;
    }
    OpenPage(kPageSign);
    SignInTab();
  });
  on({"noticeTitle"}, [this](QWidget*) { OpenWebLink(session_.notice.url); });
  on({"buttomAdverBtn"}, [this](QWidget* sender) {
    const int index = sender->property("tag").toInt();
    // The tag can outlive the list it was made for. After adverts_ is cleared, tag 0 meets size 0
    // and the click does nothing.
    if (index < 0 || index >= static_cast<int>(adverts_.size()) || adverts_[index].url.empty()) return;
    // An advert may lead anywhere: it never gets the hand-off.
    OpenUrl(QString::fromStdString(adverts_[index].url));
  });
  // Hides the strip only until the next successful sign-in, when StartAdverts shows it and sets
  // the timer again if there are adverts.
  on({"closeAdverBtn"}, [this](QWidget*) {
    KillTimer(ui_->buttomAdverBtn, kAdvertTimer);
    ui_->AdverLayout->hide();
  });
  on({"update_sure"}, [this](QWidget*) { StartUpdater(); });
}

// Goes in three steps, each needing the one before: write the description, start the updater, ask
// for the exit. A failure shows a message and leaves the client running.
void CMainWnd::StartUpdater() {
  // The updater works only from "update.json": it is written again now, so that the updater
  // never starts on a description that a failed write left missing or out of date.
  if (!CheckForUpdate(dir_, config_).written) {
    ShowMessageBox(
        nullptr,
        tr("Unable to update, the update information could not be written to the program folder！"));
    return;
  }
  const QString program = QString::fromStdString(dir_ + "quorvex-update");
  // Started detached so that it outlives this process. The full path avoids a search of PATH, and
  // the program folder is its working directory.
  if (!QProcess::startDetached(program, {}, QString::fromStdString(dir_))) {
    // Nothing would start the client again: it stays.
    ShowMessageBox(nullptr, tr("Unable to update, please check if the update program exists！"));
    return;
  }
  // Posted rather than called, so the click handler returns before the exit begins. The event
  // queue owns the event and deletes it.
  QCoreApplication::postEvent(this, new QEvent(UM_EXIT_CLIENT));
}

}  // namespace quorvex::ui
