/*
 * Runs the client's main window: its pages, connect button, tray, language, links and exit.
 * Control clicks and timer ticks pass through Notify, which picks a handler by the sender's object
 * name or timer id. Connecting, latency tests and the configuration download report back as posted
 * events, which event() handles on the window's own thread. An outcome goes through the connection
 * control first, and the display is then drawn from what the control says is running. Leaving goes
 * through ExitSequence, which takes the tunnel down before the window may close.
 */
#include "main_wnd.h"

#include <uv.h>

#include <cstdio>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStackedWidget>
#include <QUrl>
#include <QWindow>

#include "common/debug_output.h"
#include "common/files.h"
#include "common/settings.h"
#include "core_texts.h"
#include "control/engine_binding.h"
#include "control/default_route.h"
#include "hand_off_redirect.h"
#include "language.h"
#include "main_layout.h"
#include "mirror.h"
#include "message_box.h"
#include "ping_mask.h"
#include "server_list.h"
#include "service/local_settings.h"
#include "service/service_links.h"
#include "uv_loop_driver.h"
#include "widgets.h"

namespace quorvex::ui {
namespace {

constexpr int kCaptionBand = 26;
constexpr int kRoundCorner = 10;
constexpr int kSelectTop = 320;
constexpr int kWorkerWatchMs = 500;
// QT_TRANSLATE_NOOP only marks the text for the translation tools. The translation itself happens
// in tr() at the point of use, so it follows the language shown then.
constexpr const char* kExitWithoutRestoreText = QT_TRANSLATE_NOOP(
    "CMainWnd",
    "Your desktop proxy settings could not be put back, so the VPN is still on. Exit anyway and leave your "
    "desktop pointing at a proxy that will be gone?");
constexpr const char* kNoAnswerText =
    QT_TRANSLATE_NOOP("CMainWnd", "The connection failed: the service could not be reached or gave no usable answer.");

}  // namespace

// The config and cache folders fall back to dir_, so dir_ has to be declared before them in the
// class: members are initialised in declaration order. The language is applied before any text or
// control is made, and ui_ must exist before the calls below that look controls up.
CMainWnd::CMainWnd(MainWndOptions options)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      dir_(std::move(options.program_dir)),
      config_dir_(options.config_dir.empty() ? dir_ : std::move(options.config_dir)),
      cache_dir_(options.cache_dir.empty() ? dir_ : std::move(options.cache_dir)),
      bootstrap_url_(std::move(options.bootstrap_url)),
      keyring_(CreateDesktopKeyring()),
      traffic_(std::move(options.traffic)),
      tray_available_(std::move(options.tray_available)),
      exit_begins_(std::move(options.exit_begins)),
      network_up_(options.network_up ? std::move(options.network_up) : HasDefaultRoute) {
  language_.Apply(i18n::SavedLanguage(config_dir_));
  setObjectName(QStringLiteral("MainWnd"));
  setWindowTitle(tr("Quorvex"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/quorvex.png")));
  setFixedSize(360, 604);
  setFont(i18n::UiFont(14));
  setAttribute(Qt::WA_TranslucentBackground);

  ui_ = std::make_unique<MainLayout>(BuildMainLayout(this));
  // Server buttons are hooked through this callback, because HookControls sees only the buttons
  // that exist when it runs.
  servers_ = std::make_unique<CServerListView>(*ui_, [this](QPushButton* button) {
    connect(button, &QPushButton::clicked, this, [this, button] { Notify(QStringLiteral("click"), button); });
  });
  BuildSettingRows();
  HookControls(this);
  BuildClickTable();
  FillLanguageChoice();
  // Connected after the list is filled, so only a later change of the choice reaches
  // ChooseLanguage.
  connect(ui_->side_language, &QComboBox::currentIndexChanged, this,
          [this](int index) { ChooseLanguage(ui_->side_language->itemData(index).toString().toStdString()); });
  if (layoutDirection() == Qt::RightToLeft) MirrorPlacedControls();
  CreateFolders(cache_dir_ + "cache");


  uv_ = std::make_unique<CUvLoopDriver>(uv_default_loop(), this);
  std::unique_ptr<CDesktopProxy> desktop = options.desktop ? std::move(options.desktop) : CreateDesktopProxy();
  control_ = std::make_unique<CConnectionControl>(
      dir_,
      [this](std::unique_ptr<TaskResult> result) {
        QCoreApplication::postEvent(this, new CTaskResultEvent(UM_CONNECT_RESULT, std::move(result)));
      },
      std::move(desktop));
  // The connect at start further down depends on this, since connect_at_start_ is read after it.
  LoadSettings();
  latency_ =
      std::make_unique<CLatencyTest>([this] { QCoreApplication::postEvent(this, new QEvent(UM_LATENCY_READY)); });

  selected_node_key_.clear();
  OpenPage(kPageSplash);
  RecenterSelection();
  CreateTray();
  // A separate flag for the one connect at start, apart from the setting it is copied from.
  connect_at_start_pending_ = connect_at_start_;
  if (options.start_remote_config) {
    // A start at login may come before the network: the connect at start waits for it.
    if (connect_at_start_)
      StartWhenNetworkUp();
    else
      StartRemoteConfig();
  }
}

CMainWnd::~CMainWnd() {
  // The workers post to this window, so they must end while it still exists. Destroying a
  // std::thread that is still joinable would also terminate the program.
  if (config_worker_.joinable()) config_worker_.join();
  if (lift_worker_.joinable()) lift_worker_.join();
  // Whatever ends the window, no desktop proxy is left pointing at a tunnel that is gone.
  if (control_ && !exiting_) control_->LocalTeardown();
  if (latency_) latency_->Wait();
  if (control_) control_->WaitForWorkers();
}

// ---- events -------------------------------------------------------------------------------

void CMainWnd::HookControls(QWidget* root) {
  // Each call adds new connections, so hooking the same root twice would run every click handler
  // twice.
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
    // Notify finds the handler by object name, so a nameless button could never match one.
    if (button->objectName().isEmpty()) continue;
    connect(button, &QAbstractButton::clicked, this, [this, button] { Notify(QStringLiteral("click"), button); });
  }
  // Enter in a form's fields presses the form's default button.
  const std::pair<QLineEdit*, const char*> forms[] = {
      {ui_->sign_customerEdit, "sign_loginBtn"},           {ui_->sign_passwdEdit, "sign_loginBtn"},
      {ui_->reg_customerEdit, "sign_registerBtn"},         {ui_->reg_passwdEdit, "sign_registerBtn"},
      {ui_->forget_CustomerEdit, "sign_sendVerification"}, {ui_->forget_VerCodeEdit, "sign_submitBtn"},
      {ui_->forget_passwdEdit, "sign_submitBtn"},
  };
  for (const auto& [edit, button] : forms)
    connect(edit, &QLineEdit::returnPressed, this, [this, name = QString::fromLatin1(button)] { ClickOn(name); });
  // QLineEdit has no signal for gaining focus, so the search box is watched through eventFilter.
  ui_->node_search->installEventFilter(this);
  connect(ui_->node_search, &QLineEdit::textChanged, this,
          [this] { Notify(QStringLiteral("textchanged"), ui_->node_search); });
}

bool CMainWnd::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->node_search && event->type() == QEvent::FocusIn)
    Notify(QStringLiteral("setfocus"), ui_->node_search);
  // The event is passed on rather than swallowed, so the edit still handles its own focus.
  return QWidget::eventFilter(watched, event);
}

// The name picks the handler from clicks_, and a name without an entry is ignored. Renaming a
// control in the layout therefore silently cuts it off from its handler unless the table is
// changed with it.
void CMainWnd::Notify(const QString& type, QWidget* sender, int timer_id) {
  const QString name = sender->objectName();
  if (type == QStringLiteral("click") || (type == QStringLiteral("link") && name == QStringLiteral("noticeTitle"))) {
    const auto found = clicks_.find(name);
    if (found != clicks_.end()) found.value()(sender);
  } else if (type == QStringLiteral("setfocus") && name == QStringLiteral("node_search")) {
    servers_->SearchOn();
  } else if (type == QStringLiteral("textchanged") && name == QStringLiteral("node_search")) {
    servers_->SearchText(session_.regions);
  } else if (type == QStringLiteral("timer")) {
    // Both the id and the control must match, as timers are kept per pair of control and id.
    if (timer_id == kAdvertTimer && sender == ui_->buttomAdverBtn) AdvertTick();
    if (timer_id == kCountdownTimer && sender == ui_->sign_sendVerification) CountdownTick();
  }
}

// Calls the handler directly rather than through the button, so it runs even when that button is
// disabled or hidden.
void CMainWnd::ClickOn(const QString& name) {
  QWidget* control = findChild<QWidget*>(name);
  if (control != nullptr) Notify(QStringLiteral("click"), control);
}

void CMainWnd::SetTimer(QWidget* control, int id, int period_ms) {
  // The lookup creates an empty slot the first time, and the timer made for it is kept and reused.
  // Calling this again for the same pair restarts the period and does not add a second timeout
  // connection.
  auto& timer = timers_[{control, id}];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    connect(timer.get(), &QTimer::timeout, this, [this, control, id] { Notify(QStringLiteral("timer"), control, id); });
  }
  timer->start(period_ms);
}

void CMainWnd::KillTimer(QWidget* control, int id) {
  const auto found = timers_.find({control, id});
  if (found != timers_.end()) found->second->stop();
}

void CMainWnd::KillTimers(QWidget* control) {
  for (auto& [key, timer] : timers_)
    if (key.first == control) timer->stop();
}

bool CMainWnd::TimerRunning(QWidget* control, int id) const {
  const auto found = timers_.find({control, id});
  return found != timers_.end() && found->second->isActive();
}

// Qt deletes a posted event once it is handled, so results are moved out with TakeResult and
// belong to the handler from then on.
bool CMainWnd::event(QEvent* event) {
  switch (static_cast<int>(event->type())) {
    case UM_CONNECT_RESULT:
      OnConnectResult(static_cast<CTaskResultEvent*>(event)->TakeResult());
      return true;
    case UM_REMOTE_CONFIG_DONE: {
      auto* done = static_cast<CTaskResultEvent*>(event);
      OnRemoteConfigDone(done->TakeResult(), done->config);
      return true;
    }
    case UM_LATENCY_READY:
      OnLatencyReady();
      return true;
    case UM_RUN_PING_TEST:
      RunLatencyTest();
      return true;
    case UM_TRAY_NOTIFY:
      OnTrayNotify(static_cast<CTrayNotifyEvent*>(event)->MouseMessage());
      return true;
    case UM_EXIT_CLIENT:
      ExitSequence();
      return true;
    default:
      return QWidget::event(event);
  }
}

// ---- pages and displays -------------------------------------------------------------------

void CMainWnd::OpenPage(int page) {
  ui_->popupWndLayout->setCurrentIndex(page);
  ui_->popupWndLayout->show();
  ui_->popupWndLayout->raise();
}

void CMainWnd::ClosePopup() { ui_->popupWndLayout->hide(); }

// The area grows with the server name and stays near the middle. A name 100 pixels wide gives
// width 195 and left 68 + 17 = 85. One of 300 pixels is held to width 340 and left 10, which
// leaves 10 pixels on each side of the 360 pixel window.
void CMainWnd::RecenterSelection() {
  const QFontMetrics metrics(ui_->selectBtn->font());
  const int w = metrics.horizontalAdvance(ui_->selectBtn->text());
  // A very long server name would push the area out of the window: keep it inside.
  const int width = std::min(w + 95, this->width() - 20);
  const int left = std::max(10, 68 + (135 - w) / 2);
  const QRect placed(std::min(left, this->width() - width - 10), kSelectTop, width, 40);
  // The position is worked out for left to right and flipped only here: left 85 with width 195
  // becomes left 80 in a right-to-left layout.
  ui_->SelectLayout->setGeometry(QStyle::visualRect(layoutDirection(), rect(), placed));
}

// The key is "free", "vip" or a server id. The fastest icon is set first and stays unless a
// matching server has a flag. A key that matches no server leaves the button's text as it was.
void CMainWnd::RefreshSelection() {
  ui_->mainCountry->setPixmap(QPixmap(QStringLiteral(":/images/node/icon_fastest.png")));
  if (selected_node_key_ == "free") {
    ui_->selectBtn->setText(tr("Free Servers"));
  } else if (selected_node_key_ == "vip") {
    ui_->selectBtn->setText(tr("The Fastest Server"));
  } else {
    for (const CServerItem& server : servers_->all_servers()) {
      if (server.serverid != selected_node_key_) continue;
      ui_->selectBtn->setText(QString::fromStdString(server.servername));
      const QString flag = CServerListView::FlagOf(server.country);
      if (!flag.isEmpty()) ui_->mainCountry->setPixmap(QPixmap(QStringLiteral(":/") + flag));
    }
  }
  // The text may have changed its width, so the area is placed again.
  RecenterSelection();
}

void CMainWnd::ShowDisplayTexts() {
  // Disconnecting keeps "VPN is On" until the tunnel is down.
  ui_->VPNNotice->setText(display_ == Display::kDisconnected ? CoreText(kVpnOffText) : tr("VPN is On"));
  if (display_ == Display::kDisconnected) ui_->startEndBtn->setAccessibleName(tr("Connect"));
  if (display_ == Display::kConnected) ui_->startEndBtn->setAccessibleName(tr("Disconnect"));
}

void CMainWnd::ShowDisplay(Display display) {
  // Stored first, because ShowDisplayTexts reads display_ and not the argument.
  display_ = display;
  ShowDisplayTexts();
  switch (display) {
    case Display::kDisconnected:
      ui_->startEndBtn->show();
      SetButtonImage(ui_->startEndBtn, QStringLiteral(":/images/main/OFF.png"));
      ui_->connectGif->Stop();
      ui_->connectGif->hide();
      ui_->connectingGif->Stop();
      ui_->connectingGif->hide();
      ui_->selectBtn->setEnabled(true);
      break;
    case Display::kConnecting:
      RefreshSelection();
      ui_->startEndBtn->hide();
      // connectGif shows in the Connecting and Disconnecting displays only. The watch in
      // StartConnectFlow relies on that to tell whether an action is still waiting for its end.
      ui_->connectGif->show();
      ui_->connectGif->Play();
      ui_->connectingGif->SetImage(QStringLiteral("images/main/connecting.gif"));
      ui_->connectingGif->show();
      ui_->connectingGif->Play();
      break;
    case Display::kConnected:
      ui_->startEndBtn->show();
      SetButtonImage(ui_->startEndBtn, QStringLiteral(":/images/main/ON.png"));
      ui_->connectGif->Stop();
      ui_->connectGif->hide();
      ui_->connectingGif->Stop();
      ui_->connectingGif->hide();
      ui_->selectBtn->setEnabled(false);
      break;
    case Display::kDisconnecting:
      ui_->startEndBtn->hide();
      ui_->connectGif->show();
      ui_->connectGif->Play();
      ui_->connectingGif->SetImage(QStringLiteral("images/main/disconnecting.gif"));
      ui_->connectingGif->show();
      ui_->connectingGif->Play();
      ui_->selectBtn->setEnabled(true);
      break;
  }
  // The unreachable notice belongs to a running tunnel, so leaving the Connected display clears
  // both the notice and its flag.
  if (display != Display::kConnected) {
    unreachable_shown_ = false;
    ui_->unreachableNotice->hide();
    ui_->unreachableBtn->hide();
  }
  RefreshTray();
}

// ---- connect flow -------------------------------------------------------------------------

void CMainWnd::StartConnectFlow(int mode, const std::string& key, bool quiet) {
  connect_mode_ = mode;
  selected_node_key_ = key;
  quiet_outcomes_ = quiet;
  if (!quiet && !start_notice_.isEmpty()) {
    // The user acts now: what the start said is old news.
    start_notice_.clear();
    RefreshTray();
  }
  // The modes are handed over before the worker starts, so the connect begins with the current
  // settings. The stored flag has the opposite sense, hence the negation.
  control_->SetGlobalMode(!global_mode_off_);
  control_->SetMachineMode(machine_mode_, machine_options());
  control_->StartConnectWorker(mode, key);
  // An answer that starts nothing ends its worker without an outcome; the window must not
  // stay on the Connecting display for ever.
  auto* watch = new QTimer(this);
  // Each call gets its own watch, which looks every 500 ms whether workers still run. Once none
  // do, it deletes itself and queues one last check of the display.
  connect(watch, &QTimer::timeout, this, [this, watch] {
    if (control_->WorkersRunning()) return;
    watch->deleteLater();
    // Queued behind any outcome the worker posted before it ended.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // isHidden() tells whether the animation itself was hidden; isVisible() would also be
          // false while the whole window sits in the tray. The workers are checked again because a
          // new connect may have started while this call was queued.
          if (!ui_->connectGif->isHidden() && !control_->WorkersRunning()) {
            ShowDisplay(connected_ ? Display::kConnected : Display::kDisconnected);
            if (connect_mode_ != kActionReportUnusable) ShowOutcomeText(tr(kNoAnswerText));
          }
        },
        Qt::QueuedConnection);
  });
  watch->start(kWorkerWatchMs);
}

void CMainWnd::OnConnectResult(std::unique_ptr<TaskResult> result) {
  if (!result) return;
  const int32_t code = result->code;
  // Other codes are dropped before the control sees them, so they change neither the state nor the
  // display.
  if (code != kTunnelUp && code != kTunnelDown && code != kServiceRefused && code != kNetworkFailure &&
      code != kServerUnusable && code != kLocalFailure)
    return;
  // This has to come before connected() is read, since the control settles its state while
  // handling the result.
  const ConnectReaction reaction = control_->HandleConnectResult(*result);
  // The display follows what runs: after a refused or failed disconnect the tunnel is still up.
  connected_ = control_->connected();
  ShowDisplay(connected_ ? Display::kConnected : Display::kDisconnected);
  if (code == kTunnelUp) {
    RememberLastConnect();
    if (quiet_outcomes_) {
      start_notice_.clear();
      RefreshTray();
    }
    // The current totals become the baseline for the new tunnel. traffic_ is called without a
    // check, unlike exit_begins_, so the option must be set.
    const TrafficTotals now = traffic_();
    last_up_ = now.up;
    last_down_ = now.down;
    silent_seconds_ = 0;
    // Nothing points such a desktop's programs at the tunnel but the user (whole-machine mode
    // carries them without).
    if (!control_->desktop().Managed() && !control_->machine_tunnel_running())
      ShowOutcomeText(tr("Your desktop's proxy settings are not managed by Quorvex, so they were left as they "
                         "are. Set your programs' proxy to %1, or choose whole-machine mode to carry every program's "
                         "traffic.")
                          .arg(QStringLiteral("http://127.0.0.1:%1").arg(HttpProxyPort())),
                      false);
  }
  if (reaction.show_message) {
    // A network failure may come without any text; say what happened instead of showing an
    // empty box.
    const QString text =
        reaction.message.empty() ? tr(kNoAnswerText) : CoreText(reaction.message);
    ShowOutcomeText(text);
  }
  if (reaction.report_unusable) {
    // Set before the report goes out, so that the watch in StartConnectFlow ends without the "no
    // usable answer" message in this mode.
    connect_mode_ = kActionReportUnusable;
    control_->ReportUnusableServer();
  }
}

// exiting_ does three jobs: it stops a second run, lets closeEvent accept the close, and tells the
// destructor that the teardown is done. A return that abandons the exit must therefore reset it,
// tell exit_begins_ and bring the tray icon back.
void CMainWnd::ExitSequence() {
  if (exiting_) return;
  exiting_ = true;
  if (exit_begins_) exit_begins_(true);
  hide();
  if (tray_) tray_->hide();
  // A connect still under way would bring a tunnel up after the teardown; it ends first
  // (the window is hidden meanwhile).
  if (control_->LocalTeardown() == TeardownResult::kRestoreFailed) {
    // Ending now would leave the desktop pointing at a closed port: the user decides.
    ShowMainWindow();
    const int drop = ShowMessageBox(this, tr(kExitWithoutRestoreText), tr("Exit anyway"));
    // Only answer 1 goes on, and then the teardown runs a second time with true. If that does not
    // end in kDown either, the exit is abandoned as well.
    if (drop != 1 || control_->LocalTeardown(true) != TeardownResult::kDown) {
      exiting_ = false;
      if (exit_begins_) exit_begins_(false);
      if (tray_) tray_->show();
      return;
    }
  }
  connected_ = false;
  ShowDisplay(Display::kDisconnected);
  // closeEvent accepts this close only because exiting_ is set; otherwise it would send the window
  // to the background.
  close();
  QCoreApplication::quit();
}

void CMainWnd::TeardownForExit() {
  if (control_) control_->LocalTeardown();
}

void CMainWnd::ShowMainWindow() {
  // show() alone would leave a minimised window minimised.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

// ---- latency ------------------------------------------------------------------------------

void CMainWnd::RunLatencyTest() {
  latency_->Run(servers_->all_servers());
  OpenPage(kPageServers);
}

// Reads the stored results and not the event, so RetranslateTexts can call it again to rewrite the
// figures in a new language.
void CMainWnd::OnLatencyReady() {
  for (const auto& [serverid, entry] : latency_->Results())
    servers_->SetLatency(serverid, tr("%1ms").arg(entry.round_trip_ms));
}

void CMainWnd::OpenPingMask() { mask_ = OpenMask(this, kMaskPingPrompt); }

// ---- remote configuration -----------------------------------------------------------------

void CMainWnd::StartRemoteConfig() {
  config_worker_ = std::thread([this, dir = cache_dir_, url = bootstrap_url_] {
    CRemoteConfig config;
    RemoteConfigOutcome outcome = FetchRemoteConfig(dir, url, config);
    if (outcome.exit) {
      // The window closes without a message here; say why where a user starting it from a
      // terminal can see it.
      std::fprintf(stderr, "quorvex: no remote configuration: \"%smain.dat\" is missing and %s could not be fetched\n",
                   dir.c_str(), url.c_str());
      // The exit is posted and not called, because widgets may be touched on the window's thread
      // only.
      QCoreApplication::postEvent(this, new QEvent(UM_EXIT_CLIENT));
      return;
    }
    auto* done = new CTaskResultEvent(UM_REMOTE_CONFIG_DONE, std::move(outcome.result));
    done->config = config;
    QCoreApplication::postEvent(this, done);
  });
}

void CMainWnd::OnRemoteConfigDone(std::unique_ptr<TaskResult> result, CRemoteConfig config) {
  // Stored first, since the sign-in below takes its address from it.
  config_ = std::move(config);
  // The automatic sign-in reads the saved account before the outcome is shown, as the
  // worker starts it right after posting.
  bool saved = RestoreSession(session_, config_dir_, keyring_.get());
  // "local.cfg" also keeps the window's settings: one without an account remembers none, and
  // signing in with nothing would only fail with a box at every start.
  if (saved && session_.account.empty()) {
    saved = false;
    session_.credential_source = kCredentialsFromForm;
  }
  // A result may be absent, and then nothing is shown. Code 1 leads to the update check, and any
  // other code shows its message.
  if (result) {
    if (result->code == 1)
      CheckForUpdateNow();
    else
      ShowMessageBox(this, CoreText(result->message));
  }
  if (!saved) {
    // The splash is closed only if it is still the current page, so a page opened meanwhile stays.
    if (ui_->popupWndLayout->currentIndex() == kPageSplash) ClosePopup();
    ConnectAtStart();
    return;
  }
  // Copied so that the request is built from these values even if session_ changes before it is
  // made.
  const std::string email = session_.account, password = session_.password;
  RunAccount(
      AccountRequest::kSignIn,
      [email, password] { return BuildSignInRequest(email, password, CurrentRequestContext()); }, config_.loginURL,
      [this](bool success, const TaskResult& outcome) {
        // The account outcome is handled first and the connect at start follows, whether or not
        // the sign-in succeeded.
        OnAccountResult(AccountRequest::kSignIn, success, outcome);
        ConnectAtStart();
      });
}

// ---- language -----------------------------------------------------------------------------

void CMainWnd::FillLanguageChoice() {
  QComboBox* box = ui_->side_language;
  // Refilling moves the current index. Without the blocker this would reach ChooseLanguage, and
  // since RetranslateTexts refills the list, a language change could set off another one.
  const QSignalBlocker quiet(box);
  box->clear();
  box->addItem(tr("System language"), QString());
  // Each language by its own name, so a reader of it finds it whatever language is shown.
  for (const i18n::Language& language : i18n::Languages())
    box->addItem(QString::fromUtf8(language.name), QString::fromLatin1(language.code));
  // findData gives -1 for a saved code that is not in the list; max turns that into 0, the system
  // language entry.
  box->setCurrentIndex(std::max(0, box->findData(QString::fromStdString(i18n::SavedLanguage(config_dir_)))));
}

// A failed save is only logged, and the choice still applies to this run.
void CMainWnd::ChooseLanguage(const std::string& choice) {
  if (!i18n::SaveLanguage(config_dir_, choice)) DebugOutput("the language choice could not be saved in local.cfg\n");
  language_.Apply(choice);
}

void CMainWnd::changeEvent(QEvent* event) {
  // Change events can arrive while the constructor runs, before the layout exists, hence the test
  // of ui_.
  if (ui_ && event->type() == QEvent::LanguageChange) RetranslateTexts();
  if (ui_ && event->type() == QEvent::LayoutDirectionChange && (layoutDirection() == Qt::RightToLeft) != mirrored_)
    MirrorPlacedControls();
  QWidget::changeEvent(event);
}

// This is a toggle: a second call flips the controls back, so callers compare the direction with
// mirrored_ first. The selection area is placed afresh afterwards, since RecenterSelection does
// its own flip from the layout direction.
void CMainWnd::MirrorPlacedControls() {
  mirrored_ = !mirrored_;
  i18n::MirrorPlacedChildren(this);
  RecenterSelection();
}

// The order matters: Retranslate puts the layout files' texts back, and the steps after it
// overwrite those that depend on state. A text newly set from code needs a step here too, or it
// stays in the old language.
void CMainWnd::RetranslateTexts() {
  // The layout's own texts first; then every text this window set from code, from its state.
  ui_->Retranslate();
  RetranslateSettingRows();
  ShowDisplayTexts();
  FillLanguageChoice();
  if (signed_in_) {
    ShowAccountTexts();
    ShowNotice();
    if (selected_node_key_.empty())
      ui_->selectBtn->setText(vip_account_ ? tr("The Fastest Server") : tr("Free Servers"));
  }
  if (!selected_node_key_.empty()) RefreshSelection();
  RecenterSelection();
  QPushButton* send = ui_->sign_sendVerification;
  // A running countdown gets its text back from the button's "tag" property, so 42 there reads "42
  // s" without waiting for the next tick.
  if (TimerRunning(send, kCountdownTimer)) send->setText(tr("%1 s").arg(send->property("tag").toInt()));
  servers_->Retranslate();
  OnLatencyReady();
  if (tray_menu_)
    for (QAction* action : tray_menu_->actions())
      action->setText(action->data().toInt() == kTrayShowCommand ? tr("Show Main Window") : tr("Exit Quorvex"));
  RefreshTray();
}

// ---- links --------------------------------------------------------------------------------

void CMainWnd::OpenWebLink(const std::string& url) {
  // Only the service's own pages get the hand-off (it carries the password).
  const std::string hand_off = WebHandOffUrl(url, session_.account, session_.password, ServiceUrls(config_));
  if (hand_off.empty()) {
    OpenUrl(QString::fromStdString(url));
    return;
  }
  // Not on a command line: the desktop gets a one-time loopback link that redirects to it.
  const QUrl local = CHandOffRedirect::Of(this)->Offer(QByteArray::fromStdString(hand_off));
  // If no loopback link could be offered, the plain address is opened without the hand-off, so the
  // password stays out of it.
  OpenUrl(local.isEmpty() ? QString::fromStdString(url) : local.toString());
}

void CMainWnd::OpenUrl(const QString& url) {
  // Recorded before the scheme is checked, so a refused link is remembered too.
  last_link_ = url;
  const QUrl parsed(url);
  // Only web pages are handed to the desktop: a link from the service must never run a
  // program or open a local file.
  if (parsed.scheme() != QStringLiteral("http") && parsed.scheme() != QStringLiteral("https")) {
    DebugOutput("refused to open a link that is not http or https\n");
    return;
  }
  QDesktopServices::openUrl(parsed);
}

// ---- frame --------------------------------------------------------------------------------

void CMainWnd::closeEvent(QCloseEvent* event) {
  // Only ExitSequence sets exiting_, so a close from elsewhere ends in the background branch.
  if (exiting_) {
    event->accept();
    return;
  }
  // The desktop's close command does what the close button does: the client stays, in the
  // tray or minimised.
  event->ignore();
  CloseToBackground();
}

void CMainWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isMinimized()) return;
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), kRoundCorner, kRoundCorner);
  // The mask cuts the window to the same rounded shape that paintEvent fills. A mask has hard
  // edges, so the smoothing comes from the painting.
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// The window's background is translucent, so this fill is what makes it white; the corners outside
// the path stay clear.
void CMainWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), kRoundCorner, kRoundCorner);
  painter.fillPath(path, Qt::white);
  painter.fillRect(QRect(0, kCaptionBand + 4, width(), 1), QColor(0xF0, 0xF3, 0xF5));
}

void CMainWnd::mousePressEvent(QMouseEvent* event) {
  // Buttons and edits take their own presses; what reaches the window inside the caption
  // band drags it.
  if (event->button() != Qt::LeftButton || event->position().y() >= kCaptionBand) return;
  // The desktop moves the window itself where it can. startSystemMove() returns false where that
  // is not supported, and the dragging below takes over.
  if (windowHandle() != nullptr && windowHandle()->startSystemMove()) return;
  dragging_ = true;
  // The offset from the frame's corner keeps the grabbed point under the pointer. Pressing at
  // (500, 300) with the frame at (400, 290) stores (100, 10), so a move to (520, 310) puts the
  // window at (420, 300).
  drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CMainWnd::mouseMoveEvent(QMouseEvent* event) {
  // The button state is checked as well, so the window stops following if the release was never
  // delivered here.
  if (dragging_ && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - drag_offset_);
}

void CMainWnd::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

}  // namespace quorvex::ui
