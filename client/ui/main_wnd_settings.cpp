// The settings of the side menu that the layout file does not hold: whole-machine mode's kill
// switch and local-network exception, start at login and connect at start. Each is kept in
// "local.cfg" and comes back at the next start; the connect at start runs from here.

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <unistd.h>

#include "common/debug_output.h"
#include "control/tunnel_record.h"
#include "main_layout.h"
#include "main_wnd.h"
#include "message_box.h"
#include "service/autostart.h"
#include "service/local_settings.h"

namespace quorvex::ui {
namespace {

constexpr char kGlobalModeText[] = "global";
constexpr char kPacModeText[] = "pac";
constexpr int kSubOptionFont = 6;  // the layout's 13-pixel font
const QString kTitleOn = QStringLiteral("color:#455C66;");
const QString kTitleOff = QStringLiteral("color:#C0C4CA;");

struct SettingRow {
  QLabel* title;
  QPushButton* button;
};

// One switch row in the style of the layout's "Whole-machine mode" row: a title that names
// the switch for screen readers (its buddy), and the switch. `indent` sets a sub-option of
// the row above apart.
SettingRow AddSettingRow(QBoxLayout* column, int at, const QPushButton* model, const QLabel* model_title,
                         const char* name, bool indent) {
  auto* row = new QHBoxLayout();
  if (indent) row->addSpacing(14);
  auto* title = new QLabel();
  title->setObjectName(QString::fromLatin1(name) + QStringLiteral("Title"));
  title->setFont(model_title->font());
  title->setWordWrap(true);
  auto* button = new QPushButton();
  button->setObjectName(QString::fromLatin1(name));
  button->setCheckable(true);
  button->setAutoDefault(false);
  button->setCursor(model->cursor());
  button->setMinimumSize(model->minimumSize());
  button->setMaximumSize(model->maximumSize());
  button->setStyleSheet(model->styleSheet());
  title->setBuddy(button);
  row->addWidget(title, 1);
  row->addWidget(button, 0);
  column->insertLayout(at, row);
  return {title, button};
}

}  // namespace

void CMainWnd::BuildSettingRows() {
  QPushButton* machine = ui_->side_machineBtn;
  auto* machine_title = findChild<QLabel*>(QStringLiteral("side_machineMode"));
  auto* machine_row = findChild<QLayout*>(QStringLiteral("sideMachine"));
  auto* column = machine_row == nullptr ? nullptr : qobject_cast<QBoxLayout*>(machine_row->parent());
  if (machine_title == nullptr || column == nullptr) return;
  int at = column->indexOf(machine_row) + 1;
  struct Row {
    const char* name;
    bool indent;
    QPushButton** button;
  };
  const Row rows[] = {{"side_blockBtn", true, &side_blockBtn_},
                      {"side_lanBtn", true, &side_lanBtn_},
                      {"side_autostartBtn", false, &side_autostartBtn_},
                      {"side_connectStartBtn", false, &side_connectStartBtn_}};
  for (const Row& row : rows) {
    const SettingRow added = AddSettingRow(column, at++, machine, machine_title, row.name, row.indent);
    // A sub-option reads smaller than the switch it belongs to.
    if (row.indent) added.title->setFont(MainLayout::Font(kSubOptionFont));
    *row.button = added.button;
    if (row.button == &side_lanBtn_) AddLiftBlockButton(column, at++);
  }
  RetranslateSettingRows();
  ScrollSidePanel();
}

void CMainWnd::AddLiftBlockButton(QBoxLayout* column, int at) {
  // Shown only while a kill switch holds without a tunnel (a connect that failed with it on):
  // the big button then connects, and this is the user's disconnect.
  const auto* about = findChild<QPushButton*>(QStringLiteral("side_about"));
  side_liftBlockBtn_ = new QPushButton();
  side_liftBlockBtn_->setObjectName(QStringLiteral("side_liftBlockBtn"));
  side_liftBlockBtn_->setAutoDefault(false);
  if (about != nullptr) {
    side_liftBlockBtn_->setStyleSheet(about->styleSheet());
    side_liftBlockBtn_->setCursor(about->cursor());
  }
  side_liftBlockBtn_->setFont(MainLayout::Font(kSubOptionFont));
  side_liftBlockBtn_->hide();
  column->insertWidget(at, side_liftBlockBtn_);
}

void CMainWnd::LiftBlock() {
  if (lifting_) return;
  lifting_ = true;
  side_liftBlockBtn_->setEnabled(false);
  if (lift_worker_.joinable()) lift_worker_.join();  // the last lift, long done
  // The helper may take its time to answer: the window keeps painting meanwhile.
  lift_worker_ = std::thread([this] {
    std::string error;
    const bool lifted = control_->LiftMachineBlock(&error);
    QMetaObject::invokeMethod(
        this,
        [this, lifted, error] {
          lifting_ = false;
          side_liftBlockBtn_->setEnabled(true);
          RefreshTray();
          if (!lifted)
            ShowMessageBox(this, tr("The block could not be lifted: %1").arg(QString::fromStdString(error)));
        },
        Qt::QueuedConnection);
  });
}

void CMainWnd::ScrollSidePanel() {
  // The side menu holds more than its 573 pixels: it scrolls rather than squeezing its rows
  // into each other. Keyboard focus scrolls a control into view.
  QWidget* panel = findChild<QWidget*>(QStringLiteral("sidePanel"));
  if (panel == nullptr || panel->parentWidget() == nullptr) return;
  auto* scroll = new QScrollArea(panel->parentWidget());
  scroll->setObjectName(QStringLiteral("sideScroll"));
  scroll->setGeometry(panel->geometry());
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("#sideScroll{background:white;}"));
  // The panel takes the view's width whatever it holds (a long e-mail address is cut, as the
  // fixed panel always did); only its height may exceed the view.
  panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  if (panel->layout() != nullptr) panel->layout()->setSizeConstraint(QLayout::SetNoConstraint);
  scroll->setWidgetResizable(true);
  scroll->setWidget(panel);
}

void CMainWnd::RetranslateSettingRows() {
  struct Texts {
    QPushButton* button;
    QString title, description;
  };
  const Texts rows[] = {
      {side_blockBtn_, tr("Block traffic when the tunnel is down"),
       tr("In whole-machine mode: from connect to disconnect nothing leaves the machine outside the VPN, also while "
          "the server cannot be reached")},
      {side_lanBtn_, tr("Keep the local network reachable"),
       tr("In whole-machine mode: printers, the router and other devices of your own network stay reachable "
          "directly")},
      {side_autostartBtn_, tr("Start at login"), tr("Quorvex starts in the tray when you log in")},
      {side_connectStartBtn_, tr("Connect at start"),
       tr("When Quorvex starts, it connects the last server in the last mode once the network is up")},
  };
  if (side_liftBlockBtn_ != nullptr) {
    side_liftBlockBtn_->setText(tr("Let traffic out again"));
    side_liftBlockBtn_->setAccessibleName(tr("Let traffic out again"));
    side_liftBlockBtn_->setAccessibleDescription(
        tr("Lifts the kill switch that blocks all traffic since the connect failed"));
  }
  for (const Texts& row : rows) {
    if (row.button == nullptr) continue;
    row.button->setAccessibleName(row.title);
    row.button->setAccessibleDescription(row.description);
    row.button->setToolTip(row.description);
    if (auto* title = findChild<QLabel*>(row.button->objectName() + QStringLiteral("Title")))
      title->setText(row.title);
  }
}

void CMainWnd::LoadSettings() {
  const std::string settings = config_dir_ + kLocalSettingsName;
  machine_mode_ = ReadProfileFlag(settings, kMachineModeKey, false);
  block_when_down_ = ReadProfileFlag(settings, kBlockWhenDownKey, false);
  allow_lan_ = ReadProfileFlag(settings, kAllowLanKey, true);
  connect_at_start_ = ReadProfileFlag(settings, kConnectAtStartKey, false);
  ui_->side_machineBtn->setChecked(machine_mode_);
  if (side_blockBtn_ != nullptr) side_blockBtn_->setChecked(block_when_down_);
  if (side_lanBtn_ != nullptr) side_lanBtn_->setChecked(allow_lan_);
  // The entry is what the desktop runs at login, whatever was saved: a desktop's own startup
  // settings may have removed or switched it off.
  if (side_autostartBtn_ != nullptr) side_autostartBtn_->setChecked(AutostartEnabled());
  if (side_connectStartBtn_ != nullptr) side_connectStartBtn_->setChecked(connect_at_start_);
  EnableMachineOptions();
  control_->SetMachineMode(machine_mode_, machine_options());
}

void CMainWnd::EnableMachineOptions() {
  // They mean something only in whole-machine mode; greyed, they still show what will apply.
  for (QPushButton* button : {side_blockBtn_, side_lanBtn_}) {
    if (button == nullptr) continue;
    button->setEnabled(machine_mode_);
    if (auto* title = findChild<QLabel*>(button->objectName() + QStringLiteral("Title")))
      title->setStyleSheet(machine_mode_ ? kTitleOn : kTitleOff);
  }
}

void CMainWnd::SaveFlag(const char* key, bool on) {
  if (!WriteProfileFlag(config_dir_ + kLocalSettingsName, key, on))
    DebugOutput(std::string("the setting ") + key + " could not be saved in local.cfg\n");
}

void CMainWnd::ChooseMachineMode(bool on) {
  machine_mode_ = on;
  SaveFlag(kMachineModeKey, on);
  EnableMachineOptions();
  control_->SetMachineMode(on, machine_options());
}

void CMainWnd::ChooseBlockWhenDown(bool on) {
  block_when_down_ = on;
  SaveFlag(kBlockWhenDownKey, on);
  control_->SetMachineMode(machine_mode_, machine_options());
}

void CMainWnd::ChooseAllowLan(bool on) {
  allow_lan_ = on;
  SaveFlag(kAllowLanKey, on);
  control_->SetMachineMode(machine_mode_, machine_options());
}

void CMainWnd::ChooseStartAtLogin(bool on) {
  std::string error;
  const bool done = SetStartAtLogin(on, dir_ + "quorvex", config_dir_ + kLocalSettingsName, &error);
  // The switch shows what the desktop will do at login.
  if (side_autostartBtn_ != nullptr) {
    const QSignalBlocker quiet(side_autostartBtn_);
    side_autostartBtn_->setChecked(AutostartEnabled());
  }
  if (!done) ShowMessageBox(this, tr("Start at login could not be changed: %1").arg(QString::fromStdString(error)));
}

void CMainWnd::ChooseConnectAtStart(bool on) {
  connect_at_start_ = on;
  SaveFlag(kConnectAtStartKey, on);
}

// ---- connect at start ---------------------------------------------------------------------

void CMainWnd::StartWhenNetworkUp() {
  if (network_up_()) {
    StartRemoteConfig();
    return;
  }
  network_polls_ = 0;
  // Shown in the tooltip (or the title) while it lasts; no message pops up for it.
  start_notice_ = tr("Waiting for the network to connect…");
  RefreshTray();
  connect(&network_wait_, &QTimer::timeout, this, [this] {
    const bool up = network_up_();
    if (!up && ++network_polls_ < kNetworkWaitSeconds * 1000 / kNetworkPollMs) return;
    network_wait_.stop();
    start_notice_.clear();
    RefreshTray();
    // Without a network after the wait the start goes on all the same: the remote
    // configuration may come from the saved copy, and a failure says what happened.
    StartRemoteConfig();
  });
  network_wait_.start(kNetworkPollMs);
}

void CMainWnd::ConnectAtStart() {
  if (!connect_at_start_pending_) return;
  connect_at_start_pending_ = false;
  if (!signed_in_) {
    ShowStartNotice(tr("Quorvex did not connect at start: sign in first."));
    return;
  }
  if (connected_ || control_->WorkersRunning()) return;
  ConnectionRecord holder;
  if (ReadLiveConnectionRecord(dir_, holder) && holder.pid != static_cast<int>(::getpid())) {
    ShowStartNotice(tr("Quorvex did not connect at start: the VPN is already on in %1 (pid %2).")
                        .arg(QString::fromStdString(holder.client))
                        .arg(holder.pid));
    return;
  }
  const std::string settings = config_dir_ + kLocalSettingsName;
  std::string key = ReadProfileValue(settings, kConfigSection, kLastServerKey);
  if (key.empty()) key = vip_account_ ? "vip" : "free";
  global_mode_off_ = ReadProfileValue(settings, kConfigSection, kLastModeKey) == kPacModeText;
  {
    // The switch shows the mode as the user left it: checked is Global Mode off.
    const QSignalBlocker quiet(ui_->side_modeBtn);
    ui_->side_modeBtn->setChecked(global_mode_off_);
  }
  selected_node_key_ = key;
  ShowDisplay(Display::kConnecting);
  StartConnectFlow(kActionConnect, key, true);
}

void CMainWnd::RememberLastConnect() {
  const std::string settings = config_dir_ + kLocalSettingsName;
  if (!WriteProfileValue(settings, kConfigSection, kLastServerKey, selected_node_key_) ||
      !WriteProfileValue(settings, kConfigSection, kLastModeKey, global_mode_off_ ? kPacModeText : kGlobalModeText))
    DebugOutput("the last server could not be saved in local.cfg\n");
}

void CMainWnd::ShowStartNotice(const QString& text) {
  start_notice_ = text;
  if (tray_ && has_tray_) tray_->showMessage(tr("Quorvex"), text, QSystemTrayIcon::Warning);
  RefreshTray();
}

void CMainWnd::ShowOutcomeText(const QString& text, bool failure) {
  if (!quiet_outcomes_)
    ShowMessageBox(this, text);
  else if (failure)
    ShowStartNotice(tr("Quorvex did not connect at start: %1").arg(text));
  else
    ShowStartNotice(text);
}

}  // namespace quorvex::ui
