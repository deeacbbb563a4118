// The tray icon of the main window: its menu and click rules, and the live state it shows
// (connection, up/down rate, a server that seems unreachable).

#include <QAction>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

#include "control/engine_binding.h"
#include "main_layout.h"
#include "main_wnd.h"

namespace quorvex::ui {
namespace {

constexpr int kTrayTickMs = 1000;

QString Rate(uint32_t bytes_per_second) {
  if (bytes_per_second < 1024) return CMainWnd::tr("%1 B/s").arg(bytes_per_second);
  if (bytes_per_second < 1024 * 1024) return CMainWnd::tr("%1 KiB/s").arg(bytes_per_second / 1024.0, 0, 'f', 1);
  return CMainWnd::tr("%1 MiB/s").arg(bytes_per_second / (1024.0 * 1024.0), 0, 'f', 1);
}

QIcon StateIcon(bool on, bool warning) {
  QPixmap base(QStringLiteral(":/icons/quorvex.png"));
  if (base.isNull()) base = QPixmap(96, 96);
  QPainter painter(&base);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor dot = warning ? QColor(0xFF, 0x52, 0x92) : on ? QColor(0x00, 0xAC, 0x2C) : QColor(0x9B, 0xA1, 0xAA);
  painter.setPen(QPen(Qt::white, 4));
  painter.setBrush(dot);
  painter.drawEllipse(QRectF(base.width() * 0.58, base.height() * 0.58, base.width() * 0.38, base.height() * 0.38));
  return QIcon(base);
}

}  // namespace

void CMainWnd::CreateTray() {
  if (!traffic_) traffic_ = [] { return TrafficTotals{bound::GetUploadTraffic(), bound::GetDownloadTraffic()}; };
  if (!tray_available_) tray_available_ = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  tray_ = std::make_unique<QSystemTrayIcon>(StateIcon(false, false));
  tray_->setObjectName(QStringLiteral("trayIcon"));
  tray_->setToolTip(tr("Quorvex"));
  tray_menu_ = std::make_unique<QMenu>();
  tray_menu_->setObjectName(QStringLiteral("trayMenu"));
  QAction* show = tray_menu_->addAction(tr("Show Main Window"));
  show->setObjectName(QStringLiteral("trayShow"));
  show->setData(kTrayShowCommand);
  QAction* exit = tray_menu_->addAction(tr("Exit Quorvex"));
  exit->setObjectName(QStringLiteral("trayExit"));
  exit->setData(kTrayExitCommand);
  connect(show, &QAction::triggered, this, [this] { ShowMainWindow(); });
  connect(exit, &QAction::triggered, this, [this] { ExitSequence(); });
  tray_->setContextMenu(tray_menu_.get());
  connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    int message = 0;
    if (reason == QSystemTrayIcon::Trigger) message = kTrayLeftButtonUp;
    if (reason == QSystemTrayIcon::DoubleClick) message = kTrayLeftDoubleClick;
    if (reason == QSystemTrayIcon::Context) message = kTrayRightButtonDown;
    if (message != 0) QCoreApplication::postEvent(this, new CTrayNotifyEvent(message));
  });
  tray_->show();

  // Beside "About" in the side menu, in the same style as the menu's other entries.
  auto* about = findChild<QPushButton*>(QStringLiteral("side_about"));
  side_exit_ = new QPushButton(tr("Exit Quorvex"), about->parentWidget());
  side_exit_->setObjectName(QStringLiteral("side_exit"));
  side_exit_->setAccessibleName(tr("Exit Quorvex"));
  side_exit_->setAccessibleDescription(tr("Switches the VPN off and ends Quorvex"));
  side_exit_->setStyleSheet(about->styleSheet());
  side_exit_->setFont(about->font());
  side_exit_->setCursor(about->cursor());
  side_exit_->setMinimumSize(about->minimumSize());
  if (auto* layout = qobject_cast<QBoxLayout*>(about->parentWidget()->layout())) {
    const int at = layout->indexOf(about);
    layout->insertWidget(at < 0 ? layout->count() : at + 1, side_exit_);
  }
  connect(side_exit_, &QPushButton::clicked, this, [this] { ExitSequence(); });
  FollowTrayAvailability();

  connect(&rate_timer_, &QTimer::timeout, this, [this] {
    FollowTrayAvailability();
    TrafficTick();
  });
  rate_timer_.start(kTrayTickMs);
}

void CMainWnd::FollowTrayAvailability() {
  has_tray_ = tray_available_();
  if (side_exit_ != nullptr) side_exit_->setVisible(!has_tray_);
  RefreshTitle();
}

void CMainWnd::RefreshTitle() {
  QString title = tr("Quorvex");
  if (!has_tray_) {
    title += QStringLiteral(" — ") + ui_->VPNNotice->text();
    if (connected_ && !title_rates_.isEmpty()) title += QStringLiteral(" — ") + title_rates_;
    if (!start_notice_.isEmpty()) title += QStringLiteral(" — ") + start_notice_;
  }
  setWindowTitle(title);
}

void CMainWnd::CloseToBackground() {
  if (mask_ != nullptr) mask_->close();
  FollowTrayAvailability();
  // With no tray icon to bring it back, a hidden window would be lost to the user.
  if (has_tray_)
    hide();
  else
    showMinimized();
}

void CMainWnd::OnTrayNotify(int mouse_message) {
  if (mouse_message == kTrayLeftButtonUp || mouse_message == kTrayLeftDoubleClick) {
    ShowMainWindow();
  } else if (mouse_message == kTrayRightButtonDown) {
    // The desktop opens the two-item menu itself; the window comes forward to own it.
    activateWindow();
  }
}

QString CMainWnd::TrayToolTip() const { return tray_ ? tray_->toolTip() : QString(); }

void CMainWnd::RefreshTray() {
  // The title stands in for the tray's tooltip; the rate joins it on the next tick.
  title_rates_.clear();
  RefreshTitle();
  // What a running tunnel carries in whole-machine mode, beside the switch that only decides
  // the next connect. The kill switch may hold without a tunnel (a connect that failed with
  // it on): the user must see that nothing gets out.
  const bool machine = connected_ && control_->machine_tunnel_running();
  QStringList machine_state;
  if (machine) machine_state << tr("On now: every program's traffic goes through the VPN");
  const bool block_alone = control_->machine_block_holds() && !connected_;
  if (control_->machine_block_holds())
    machine_state << (block_alone ? tr("Nothing leaves the machine: the kill switch holds until you let traffic out again")
                                  : tr("Nothing leaves outside the VPN until you disconnect"));
  if (side_liftBlockBtn_ != nullptr) side_liftBlockBtn_->setVisible(block_alone);
  ui_->side_machineNotice->setText(machine_state.isEmpty()
                                       ? tr("Every program, UDP and DNS too (needs quorvex-netd); from the next connect")
                                       : machine_state.join(QLatin1Char('\n')));
  if (!tray_) return;
  QString tip = tr("Quorvex") + QLatin1Char('\n') + ui_->VPNNotice->text();
  if (connected_) tip += QLatin1Char('\n') + ui_->selectBtn->text();
  if (!machine_state.isEmpty()) tip += QLatin1Char('\n') + machine_state.join(QLatin1Char('\n'));
  if (unreachable_shown_) tip += QLatin1Char('\n') + tr("The server seems unreachable");
  if (!start_notice_.isEmpty()) tip += QLatin1Char('\n') + start_notice_;
  tray_->setToolTip(tip);
  tray_->setIcon(StateIcon(connected_, unreachable_shown_));
}

void CMainWnd::TrafficTick() {
  if (!connected_) {
    silent_seconds_ = 0;
    return;
  }
  const TrafficTotals now = traffic_();
  // The engine's counters are 32 bits and wrap; unsigned differences stay right across it.
  const uint32_t up = now.up - last_up_, down = now.down - last_down_;
  last_up_ = now.up;
  last_down_ = now.down;
  if (up > 0 && down == 0)
    ++silent_seconds_;
  else if (down > 0)
    silent_seconds_ = 0;
  const bool unreachable = silent_seconds_ >= kUnreachableSeconds;
  if (unreachable && !unreachable_shown_) {
    unreachable_shown_ = true;
    ui_->unreachableNotice->show();
    ui_->unreachableBtn->show();
    if (tray_)
      tray_->showMessage(tr("Quorvex"),
                         tr("The server seems unreachable: data goes out but nothing comes back. Choose another server."));
  } else if (!unreachable && unreachable_shown_ && down > 0) {
    unreachable_shown_ = false;
    ui_->unreachableNotice->hide();
    ui_->unreachableBtn->hide();
  }
  // For quorvex-cli status, now and then: the record is a file.
  if (++traffic_ticks_ % kRecordTrafficTicks == 0) control_->RecordTraffic(now.up, now.down);
  RefreshTray();
  const QString rates = tr("Up %1  Down %2").arg(i18n::LeftToRightPiece(Rate(up)), i18n::LeftToRightPiece(Rate(down)));
  if (tray_) tray_->setToolTip(tray_->toolTip() + QLatin1Char('\n') + rates);
  title_rates_ = rates;
  RefreshTitle();
}

}  // namespace quorvex::ui
