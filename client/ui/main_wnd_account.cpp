// The account screens of the main window: sign in, sign up, the forgotten password with its
// countdown, the account page, signing out; what a successful answer shows (notice, adverts,
// server list) and the update prompt.

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "common/files.h"
#include "control/engine_binding.h"
#include "control/update_check.h"
#include "core_texts.h"
#include "main_layout.h"
#include "main_wnd.h"
#include "message_box.h"
#include "server_list.h"
#include "service/advert_cache.h"
#include "service/json_util.h"
#include "uv_loop_driver.h"

namespace quorvex::ui {
namespace {

// Carries an account request from the form fields to the screens its answer changes. A form method
// reads its fields, keeps a typed password in the session and hands RunAccount a body builder and
// a URL. RunAccount sends the request, applies the answer to the session and passes it to
// OnAccountResult. A sent code only starts the countdown; the other successes refill adverts_ and
// run SuccessSequence, which refreshes the window and gives the account to the connection control.
// account_requests_ holds back a second form request while one runs, and SignOut takes session,
// list and adverts down again.
const QString kTabOn = QStringLiteral("QPushButton{border:none;background:transparent;color:#FFFFFFFF;}");
// Qt reads eight hex digits as #AARRGGBB, so the leading FF is full opacity in both sheets, not a
// part of the colour.
const QString kTabOff = QStringLiteral("QPushButton{border:none;background:transparent;color:#FFA9E6EF;}");

// Gives the field's text as UTF-8 with no trimming, so the callers' empty() checks catch only a
// field with nothing in it.
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace

// Also the way back from ForgotTab: it shows both tab buttons again and hides the title that took
// their place.
void CMainWnd::SignInTab() {
  ui_->sign_signTab->setCurrentIndex(0);
  ui_->sign_inBtn->setStyleSheet(kTabOn);
  ui_->sign_inBtn->show();
  ui_->sign_upBtn->setStyleSheet(kTabOff);
  ui_->sign_upBtn->show();
  ui_->sign_forgotTitle->hide();
}

// Changes only the page and the colours; showing the buttons that ForgotTab hides is left to
// SignInTab.
void CMainWnd::SignUpTab() {
  ui_->sign_signTab->setCurrentIndex(1);
  ui_->sign_inBtn->setStyleSheet(kTabOff);
  ui_->sign_upBtn->setStyleSheet(kTabOn);
}

void CMainWnd::ForgotTab() {
  ui_->sign_signTab->setCurrentIndex(2);
  ui_->sign_forgotTitle->setStyleSheet(kTabOn);
  ui_->sign_forgotTitle->show();
  ui_->sign_upBtn->hide();
  ui_->sign_inBtn->hide();
}

// The one path for the form requests here. `build` makes the JSON body when the request is sent;
// `done` runs after the session has taken the answer, so it may read session_ at once.
void CMainWnd::RunAccount(AccountRequest request, std::function<Json::Value()> build, const std::string& url,
                          std::function<void(bool, const TaskResult&)> done) {
  // Raised before the request is queued and lowered when its answer arrives, so the forms refuse a
  // second request for the whole time between.
  ++account_requests_;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // The sending lambda holds copies of url and build and no pointer to the window, so it depends
  // on nothing that the UI may change meanwhile.
  StartAccountRequest(
      uv_->loop(), [url, build] { return std::make_unique<TaskResult>(SendServiceRequest(url, build())); },
      [this, request, done](std::unique_ptr<TaskResult> result) {
        --account_requests_;
        // Qt stacks override cursors: each setOverrideCursor needs exactly one restore, on failure
        // as well, or the busy cursor stays.
        QApplication::restoreOverrideCursor();
        const bool success = ApplyAccountResult(session_, request, *result, config_dir_, keyring_.get(), cache_dir_);
        done(success, *result);
      });
  uv_->Kick();
}

void CMainWnd::SignIn() {
  const std::string email = Text(ui_->sign_customerEdit), password = Text(ui_->sign_passwdEdit);
  if (email.empty() || password.empty() || account_requests_ > 0) return;
  // Marks the credentials as typed by the user. CheckForUpdateNow reads this mark to decide
  // whether it may open the update page itself.
  session_.credential_source = kCredentialsFromForm;
  session_.password = password;
  RunAccount(
      AccountRequest::kSignIn,
      [email, password] { return BuildSignInRequest(email, password, CurrentRequestContext()); }, config_.loginURL,
      [this](bool success, const TaskResult& result) { OnAccountResult(AccountRequest::kSignIn, success, result); });
}

void CMainWnd::SignUp() {
  const std::string email = Text(ui_->reg_customerEdit), password = Text(ui_->reg_passwdEdit);
  if (email.empty() || password.empty() || account_requests_ > 0) return;
  // Kept now because SuccessSequence later passes session_.password to the connection control.
  session_.password = password;
  RunAccount(
      AccountRequest::kSignUp,
      [email, password] { return BuildSignUpRequest(email, password, CurrentRequestContext()); }, config_.regURL,
      [this](bool success, const TaskResult& result) { OnAccountResult(AccountRequest::kSignUp, success, result); });
}

void CMainWnd::SendVerification() {
  const std::string email = Text(ui_->forget_CustomerEdit);
  if (email.empty()) {
    ui_->forget_emailTip->show();
    return;
  }
  // The tip goes as soon as an address is present, even if a running request makes the next line
  // return.
  ui_->forget_emailTip->hide();
  if (account_requests_ > 0) return;
  RunAccount(
      AccountRequest::kSendCode, [email] { return BuildSendCodeRequest(email, CurrentRequestContext()); },
      config_.forgetURL,
      [this](bool success, const TaskResult& result) { OnAccountResult(AccountRequest::kSendCode, success, result); });
}

void CMainWnd::ResetPassword() {
  // The countdown ends before any field is checked, so an early return below still leaves the
  // button ready to send another code.
  KillTimers(ui_->sign_sendVerification);
  ui_->sign_sendVerification->setText(tr("Send Verification code"));
  ui_->sign_sendVerification->setEnabled(true);
  const std::string email = Text(ui_->forget_CustomerEdit), password = Text(ui_->forget_passwdEdit),
                    code = Text(ui_->forget_VerCodeEdit);
  if (email.empty()) {
    ui_->forget_emailTip->show();
    return;
  }
  if (password.empty() || code.empty() || account_requests_ > 0) return;
  session_.password = password;
  RunAccount(
      AccountRequest::kResetPassword,
      [email, code, password] { return BuildResetPasswordRequest(email, code, password, CurrentRequestContext()); },
      config_.forgetURL,
      [this](bool success, const TaskResult& result) {
        OnAccountResult(AccountRequest::kResetPassword, success, result);
      });
}

// Runs once a second on the number kept in the button's "tag". From 60 the first tick shows 59 and
// the 59th shows 1; the 60th finds 1, stops the timer and enables the button, so the wait is 60
// seconds.
void CMainWnd::CountdownTick() {
  QPushButton* button = ui_->sign_sendVerification;
  const int tag = button->property("tag").toInt();
  if (tag <= 1) {
    button->setEnabled(true);
    KillTimers(button);
    button->setText(tr("Send Verification code"));
    return;
  }
  button->setProperty("tag", tag - 1);
  button->setText(tr("%1 s").arg(tag - 1));
}

// Meets the answer after ApplyAccountResult. Failures end in a message box, a sent code in the
// countdown, and the remaining successes in SuccessSequence.
void CMainWnd::OnAccountResult(AccountRequest request, bool success, const TaskResult& result) {
  if (!success) {
    // Only a failed sign-in closes its page; after the other failures the page stays open behind
    // the message with its fields as typed.
    if (request == AccountRequest::kSignIn) {
      session_.credential_source = kCredentialsFromForm;
      ClosePopup();
    }
    ShowMessageBox(this, CoreText(FailureText(request, result)));
    return;
  }
  if (request == AccountRequest::kSendCode) {
    ui_->forget_passwdLayout->show();
    QPushButton* button = ui_->sign_sendVerification;
    // The tag must be set before the timer starts, since CountdownTick takes its remaining seconds
    // from there.
    button->setProperty("tag", kCountdownSeconds);
    button->setText(tr("%1s").arg(kCountdownSeconds));
    button->setEnabled(false);
    SetTimer(button, kCountdownTimer, kCountdownPeriodMs);
    return;
  }
  Json::Value document;
  ParseJsonObject(result.message, document);
  // The advert links by the cached image they belong to; an entry whose image could not be
  // fetched (or was refused) is left out.
  adverts_.clear();
  // Positions in adverts_ are not those in the answer: if the second of three images is missing,
  // the third entry gets index 1. The button's tag refers to adverts_.
  for (const CAdvertEntry& entry : ReadAdverts(document)) {
    const std::string name = AdvertImageName(entry.img);
    const std::string image = cache_dir_ + "cache/" + name;
    if (!name.empty() && FileExists(image)) adverts_.push_back({image, entry.url});
  }
  SuccessSequence(request);
}

// Brings the window to the signed-in state. The order matters: vip_account_ is set before the
// texts and the server list that read it, and the old popup is closed before a new page is opened.
void CMainWnd::SuccessSequence(AccountRequest request) {
  signed_in_ = true;
  ui_->sign_customerEdit->clear();
  ui_->sign_passwdEdit->clear();
  ShowNotice();
  // An exact comparison: a group other than "free" is treated as VIP.
  vip_account_ = session_.account_info.group != "free";
  ShowAccountTexts();
  ui_->selectBtn->setText(vip_account_ ? tr("The Fastest Server") : tr("Free Servers"));
  ui_->mainCountry->setPixmap(QPixmap(QStringLiteral(":/images/node/icon_fastest.png")));
  RecenterSelection();
  ClosePopup();
  StartAdverts();
  // The upgrade page is for new accounts only. A pending update is opened after it, so that page
  // is the last one asked for.
  if (request == AccountRequest::kSignUp) OpenPage(kPageUpgrade);
  // ApplyAccountResult has saved the account already.
  if (update_pending_) OpenPage(kPageUpdate);
  servers_->Build(kTabRecommend, session_.regions, vip_account_);
  // Kept equal to the tab just built, whatever tab was chosen before, so that the colours match
  // the list.
  list_tab_ = kTabRecommend;
  servers_->SetTabColours(list_tab_);
  // The engine is bound before the call through bound:: that follows.
  BindEngine(dir_);
  bound::InitializeSS(dir_);
  // StartConnectFlow takes only a mode and a server key, so the control must have the account and
  // the address before a connect.
  control_->SetAccount(session_.account, session_.password);
  control_->SetConnectUrl(config_.connectURL);
  RefreshTray();
}

// Reads vip_account_ and the session, so both must be current before the call.
void CMainWnd::ShowAccountTexts() {
  const QString email = QString::fromStdString(session_.account_info.email);
  ui_->side_nickNameBtn->setText(email);
  ui_->side_nickNameBtn->setAccessibleName(email);
  ui_->side_accountType->setText(vip_account_ ? tr("VIP Account") : tr("Free Account"));
  ui_->account_email->setText(email);
  ui_->account_endTime->setText(
      tr("End at: %1").arg(i18n::LeftToRightPiece(QString::fromStdString(session_.account_info.expires))));
  ui_->account_enterUrl->setText(QString::fromStdString(session_.share));
}

void CMainWnd::ShowNotice() {
  if (session_.notice.Empty()) {
    ui_->noticeVer->hide();
    return;
  }
  ui_->noticeContent->setText(QString::fromStdString(session_.notice.content));
  const QString title = QString::fromStdString(session_.notice.title);
  // Measured in the label's own font, because the limit of 300 below is in pixels, not characters.
  const QFontMetrics metrics(ui_->noticeTitle->font());
  // A very long title is cut to the panel; the whole text stays in the tooltip.
  ui_->noticeTitle->setText(metrics.elidedText(title, Qt::ElideRight, 300));
  ui_->noticeTitle->setToolTip(title);
  ui_->noticeTitle->setAccessibleName(title);
  ui_->noticeVer->show();
}

void CMainWnd::StartAdverts() {
  if (adverts_.empty()) {
    ui_->AdverLayout->hide();
    return;
  }
  ui_->AdverLayout->show();
  // advert_index_ is not advanced here, so the first tick shows the same advert again. Starting
  // from 0 with three adverts, the first one stays for two periods, 10 seconds.
  ShowAdvert(advert_index_);
  SetTimer(ui_->buttomAdverBtn, kAdvertTimer, kAdvertPeriodMs);
}

// Needs a non-empty adverts_: an index out of range falls back to 0, which is then read. Both
// callers check this first.
void CMainWnd::ShowAdvert(int index) {
  if (index < 0 || index >= static_cast<int>(adverts_.size())) index = 0;
  // An image that does not load leaves the strip empty but clickable.
  ui_->buttomAdverBtn->setIcon(QIcon(QPixmap(QString::fromStdString(adverts_[index].image))));
  // The click handler takes the link from this tag and not from advert_index_, which AdvertTick
  // has already moved on to the next advert.
  ui_->buttomAdverBtn->setProperty("tag", index);
  ui_->buttomAdverBtn->update();
}

void CMainWnd::AdvertTick() {
  if (adverts_.empty()) {
    KillTimer(ui_->buttomAdverBtn, kAdvertTimer);
    return;
  }
  // The index can be past the end after the last advert, or when a new answer brought a shorter
  // list. With three adverts, 3 becomes 0.
  if (advert_index_ >= static_cast<int>(adverts_.size())) advert_index_ = 0;
  ShowAdvert(advert_index_);
  ++advert_index_;
}

void CMainWnd::CopyShare() {
  QClipboard* clipboard = QApplication::clipboard();
  if (clipboard == nullptr) return;
  clipboard->setText(QString::fromStdString(session_.share));
  ShowMessageBox(this, tr("Copy successful"));
}

void CMainWnd::SignOut() {
  // The disconnect is started while the session is still whole; SignOutSession comes after it.
  if (connected_) {
    ShowDisplay(Display::kDisconnecting);
    StartConnectFlow(kActionDisconnect, selected_node_key_);
  }
  advert_index_ = 0;
  signed_in_ = false;
  SignOutSession(session_, config_dir_, keyring_.get());
  servers_->Clear();
  ui_->side_nickNameBtn->setText(tr("Sign in/Sign out"));
  ui_->side_nickNameBtn->setAccessibleName(tr("Sign in/Sign out"));
  ui_->side_accountType->setText(tr("Free Account"));
  ClosePopup();
  ui_->noticeVer->hide();
  KillTimer(ui_->buttomAdverBtn, kAdvertTimer);
  ui_->AdverLayout->hide();
  // The timer is already stopped and the strip hidden, so nothing on show refers to the entries
  // dropped here.
  adverts_.clear();
}

void CMainWnd::CheckForUpdateNow() {
  const UpdateCheckResult result = CheckForUpdate(dir_, config_);
  if (!result.update_pending) return;
  if (result.package_installation) {
    // The package manager updates a package installation; the updater would write into a
    // folder that is not ours.
    ShowMessageBox(this, CoreText(kPackageUpdateText));
    return;
  }
  update_pending_ = true;
  // With other credentials only the flag is kept, and SuccessSequence opens the page after the
  // sign-in; opened now, its ClosePopup would close the page again.
  if (session_.credential_source == kCredentialsFromForm) OpenPage(kPageUpdate);
}

}  // namespace quorvex::ui
