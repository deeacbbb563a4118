#pragma once
// CMainWnd: the client's main window (360x604, frameless, rounded, dragged by its caption
// band). Every user event of its controls reaches one event table by the control's name
// ("click", "setfocus", "textchanged", "link", "timer"); workers reach it only by posting
// the UM_* events of ui_events.h. Closing hides it to the tray; the exit sequence ends it.

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "control/connection_control.h"
#include "control/latency_test.h"
#include "language.h"
#include "ping_mask.h"
#include "service/password_store.h"
#include "service/remote_config.h"
#include "service/local_settings.h"
#include "service/session.h"
#include "window_messages.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QMenu;
class QBoxLayout;

namespace quorvex::ui {

class CAnimRing;
class CUvLoopDriver;
class CServerListView;

struct MainLayout;

// The connection displays of the main view.
enum class Display { kDisconnected, kConnecting, kConnected, kDisconnecting };

// Popup pages by index.
enum Page {
  kPageSide = 0,
  kPageAccount = 1,
  kPageServers = 2,
  kPagePing = 3,
  kPageFailed = 4,
  kPageSign = 5,
  kPageUpgrade = 6,
  kPageAbout = 7,
  kPageTerms = 8,
  kPagePrivacy = 9,
  kPageSplash = 10,
  kPageUpdate = 11,
};

inline constexpr int kAdvertTimer = 1001;
inline constexpr int kCountdownTimer = 1002;
inline constexpr int kAdvertPeriodMs = 5000;
inline constexpr int kCountdownPeriodMs = 1000;
inline constexpr int kCountdownSeconds = 60;
inline constexpr int kUnreachableSeconds = 10;
// Every this many one-second traffic ticks the totals go into the connection record.
inline constexpr int kRecordTrafficTicks = 5;
// The tray menu's command ids.
inline constexpr int kTrayShowCommand = 101;
inline constexpr int kTrayExitCommand = 100;

// Totals of bytes sent and received through the tunnel.
struct TrafficTotals {
  uint32_t up = 0;
  uint32_t down = 0;
};
using TrafficSource = std::function<TrafficTotals()>;

struct MainWndOptions {
  std::string program_dir;  // with a trailing "/"
  // The folders of the user's own files, with a trailing "/" ("local.cfg"; "main.dat" and
  // "cache/"); the program folder when empty, as in a folder installation.
  std::string config_dir;
  std::string cache_dir;
  std::string bootstrap_url;
  // Starts the remote configuration (and the automatic sign-in) when the window is created.
  bool start_remote_config = true;
  // The desktop proxy settings; the desktop's own when null.
  std::unique_ptr<CDesktopProxy> desktop;
  // The engine's counters when empty.
  TrafficSource traffic;
  // Whether the desktop shows tray icons now; QSystemTrayIcon's answer when empty.
  std::function<bool()> tray_available;
  // Called with true when the exit sequence begins (before the teardown) and with false when
  // the user calls the exit off: a later start must not find an ending client to raise.
  std::function<void(bool ending)> exit_begins;
  // Whether the machine has a network to reach the service (a default route); looked at
  // before connecting at start. The routing table's answer when empty.
  std::function<bool()> network_up;
};

// Connecting at start waits this long at most for a network (a login may come before it),
// looking every kNetworkPollMs; then the start goes on and a failure is shown as usual.
inline constexpr int kNetworkWaitSeconds = 90;
inline constexpr int kNetworkPollMs = 500;

class CMainWnd : public QWidget {
  Q_DECLARE_TR_FUNCTIONS(CMainWnd)

 public:
  explicit CMainWnd(MainWndOptions options);
  ~CMainWnd() override;

  // The event table: every named control's event arrives here.
  void Notify(const QString& type, QWidget* sender, int timer_id = 0);
  // A click on the control named `name`, as if the user made it.
  void ClickOn(const QString& name);

  // Operations of the flows.
  void ShowDisplay(Display display);
  void OpenPage(int page);
  void ClosePopup();
  // `quiet`: started by the window itself (connect at start); its outcome is said in the tray
  // instead of a message box, since nobody may be at the screen.
  void StartConnectFlow(int mode, const std::string& key, bool quiet = false);
  void ExitSequence();
  void ShowMainWindow();
  // Switches this client's tunnel off with no question asked: the process ends now (the
  // display went away). Saved settings that cannot be written back are kept for the next start.
  void TeardownForExit();

  // State, read by the flows and the tests.
  bool connected() const { return connected_; }
  bool signed_in() const { return signed_in_; }
  bool vip_account() const { return vip_account_; }
  const std::string& selected_node_key() const { return selected_node_key_; }
  int connect_mode() const { return connect_mode_; }
  bool global_mode_off() const { return global_mode_off_; }
  bool machine_mode() const { return machine_mode_; }
  bool update_pending() const { return update_pending_; }
  int advert_index() const { return advert_index_; }
  const CSession& session() const { return session_; }
  const CRemoteConfig& remote_config() const { return config_; }
  QSystemTrayIcon& tray() { return *tray_; }
  bool has_tray() const { return has_tray_; }
  CConnectionControl& control() { return *control_; }
  CLatencyTest& latency() { return *latency_; }
  bool account_request_running() const { return account_requests_ > 0; }
  // The last web link handed to the desktop (refused ones included), for the flows' checks.
  const QString& last_link() const { return last_link_; }
  CMaskDlg* mask() const { return mask_; }
  bool server_unreachable() const { return unreachable_shown_; }
  // One pass of the once-a-second traffic check: rates in the tray, and the notice when data
  // went out for kUnreachableSeconds passes without anything coming back.
  void TrafficTick();
  QString TrayToolTip() const;
  // The language chosen in the side menu: a code of i18n::Languages(), or "" for the system's.
  // Saved in "local.cfg" and applied at once.
  void ChooseLanguage(const std::string& choice);
  void ChooseMachineMode(bool on);
  void ChooseBlockWhenDown(bool on);
  void ChooseAllowLan(bool on);
  void ChooseStartAtLogin(bool on);
  void ChooseConnectAtStart(bool on);
  // The whole-machine options handed to the connection control with the mode.
  MachineTunnelOptions machine_options() const {
    return {allow_lan_, block_when_down_,
            ReadProfileValue(config_dir_ + kLocalSettingsName, kConfigSection, kTunnelDnsKey)};
  }
  bool connect_at_start() const { return connect_at_start_; }
  // True from the start until the network is up (or the wait ends) when connecting at start.
  bool waiting_for_network() const { return network_wait_.isActive(); }
  // What the last connect at start said when it did not connect (shown in the tray, or in the
  // title without one); empty otherwise.
  const QString& start_notice() const { return start_notice_; }
  // The timers of the layout's controls, each firing a "timer" event with its id.
  void SetTimer(QWidget* control, int id, int period_ms);
  void KillTimer(QWidget* control, int id);
  void KillTimers(QWidget* control);
  bool TimerRunning(QWidget* control, int id) const;

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  friend class CServerListView;
  void HookControls(QWidget* root);
  void BuildClickTable();
  void RecenterSelection();
  void RefreshSelection();
  bool NeedsAccount();
  void OpenWebLink(const std::string& url);
  void OpenUrl(const QString& url);

  // Language and direction.
  void FillLanguageChoice();
  void RetranslateTexts();
  void ShowDisplayTexts();
  void ShowAccountTexts();
  void MirrorPlacedControls();

  // Messages.
  void OnConnectResult(std::unique_ptr<TaskResult> result);
  void OnRemoteConfigDone(std::unique_ptr<TaskResult> result, CRemoteConfig config);
  void OnTrayNotify(int mouse_message);
  void OnLatencyReady();
  void RunLatencyTest();
  void StartRemoteConfig();

  // Account screens.
  void SignInTab();
  void SignUpTab();
  void ForgotTab();
  void SignIn();
  void SignUp();
  void SendVerification();
  void ResetPassword();
  void CountdownTick();
  void CopyShare();
  void SignOut();
  void RunAccount(AccountRequest request, std::function<Json::Value()> build, const std::string& url,
                  std::function<void(bool success, const TaskResult& result)> done);
  void OnAccountResult(AccountRequest request, bool success, const TaskResult& result);
  void SuccessSequence(AccountRequest request);
  void ShowNotice();
  void StartAdverts();
  void AdvertTick();
  void ShowAdvert(int index);
  void CheckForUpdateNow();
  void StartUpdater();
  void OpenPingMask();

  // Tray.
  void CreateTray();
  void RefreshTray();
  // Without a tray (Debian's GNOME shows none unless an extension is on) the window is the
  // only way to the client: closing minimises it, the side menu offers "Exit Quorvex" and the
  // title shows the state and rate. Looked at again every tick: a tray may come and go.
  void FollowTrayAvailability();
  // Hides the window to the tray, or minimises it when there is none.
  void CloseToBackground();
  // The title: the name alone with a tray; without one the state, the rate and a start
  // notice too, since the title is all the user sees of the client.
  void RefreshTitle();

  // Settings of the side menu beyond the layout file (main_wnd_settings.cpp).
  void BuildSettingRows();
  void RetranslateSettingRows();
  void ScrollSidePanel();
  void AddLiftBlockButton(QBoxLayout* column, int at);
  // The user's disconnect while only a kill switch holds.
  void LiftBlock();
  void LoadSettings();
  void EnableMachineOptions();
  void SaveFlag(const char* key, bool on);
  // Connect at start: waits for the network, then the remote configuration and the automatic
  // sign-in run; their success connects the last server and mode.
  void StartWhenNetworkUp();
  void ConnectAtStart();
  void RememberLastConnect();
  // Says a failure of the connect at start without stopping anything: a tray message, or the
  // title where there is no tray.
  void ShowStartNotice(const QString& text);
  // A message of a connect outcome: a box, or the start notice for a quiet connect (said as
  // its failure unless `failure` is false).
  void ShowOutcomeText(const QString& text, bool failure = true);
  std::string dir_;
  std::string config_dir_;
  std::string cache_dir_;
  std::string bootstrap_url_;
  // Before the layout: its texts are set up in the saved language.
  i18n::CLanguage language_;
  std::unique_ptr<MainLayout> ui_;
  QHash<QString, std::function<void(QWidget*)>> clicks_;
  std::map<std::pair<QWidget*, int>, std::unique_ptr<QTimer>> timers_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  std::unique_ptr<QMenu> tray_menu_;
  bool has_tray_ = true;
  QPushButton* side_exit_ = nullptr;  // "Exit Quorvex" in the side menu, shown without a tray
  QPushButton *side_blockBtn_ = nullptr, *side_lanBtn_ = nullptr;
  QPushButton *side_autostartBtn_ = nullptr, *side_connectStartBtn_ = nullptr;
  QPushButton* side_liftBlockBtn_ = nullptr;  // shown while a kill switch holds without a tunnel
  QString title_rates_;  // the last traffic tick's rates, for the title without a tray
  QTimer rate_timer_;
  uint32_t last_up_ = 0, last_down_ = 0;
  int silent_seconds_ = 0;
  bool unreachable_shown_ = false;

  Display display_ = Display::kDisconnected;
  // True while the controls placed by coordinates are mirrored for a right-to-left language.
  bool mirrored_ = false;
  bool connected_ = false;
  bool signed_in_ = false;
  bool vip_account_ = false;
  std::string selected_node_key_;
  int connect_mode_ = 0;
  int list_tab_ = 1;
  bool global_mode_off_ = false;
  bool machine_mode_ = false;  // saved in local.cfg
  bool block_when_down_ = false;  // saved in local.cfg
  bool allow_lan_ = true;         // saved in local.cfg
  bool connect_at_start_ = false;  // saved in local.cfg
  bool connect_at_start_pending_ = false;  // until the first automatic sign-in has answered
  bool quiet_outcomes_ = false;  // the running connect was started by the window itself
  QString start_notice_;
  QTimer network_wait_;
  int network_polls_ = 0;
  int traffic_ticks_ = 0;
  int popup_return_page_ = -1;
  int advert_index_ = 0;
  bool update_pending_ = false;
  bool exiting_ = false;
  int account_requests_ = 0;
  QString last_link_;
  QPointer<CMaskDlg> mask_;
  QPoint drag_offset_;
  bool dragging_ = false;

  CRemoteConfig config_;
  CSession session_;
  std::unique_ptr<CPasswordStore> keyring_;
  struct AdvertShown {
    std::string image;  // the cached file
    std::string url;
  };
  std::vector<AdvertShown> adverts_;
  TrafficSource traffic_;
  std::function<bool()> tray_available_;
  std::function<void(bool ending)> exit_begins_;
  std::function<bool()> network_up_;
  std::unique_ptr<CUvLoopDriver> uv_;
  std::unique_ptr<CServerListView> servers_;
  std::thread config_worker_;
  std::thread lift_worker_;  // the lift of a kill switch, off the UI thread
  bool lifting_ = false;
  std::unique_ptr<CLatencyTest> latency_;
  // Last: destroyed first, so its workers end while the window still takes their posts.
  std::unique_ptr<CConnectionControl> control_;
};

}  // namespace quorvex::ui
