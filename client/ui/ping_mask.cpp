#include "ping_mask.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "main_layout.h"
#include "ui_events.h"

namespace quorvex::ui {
namespace {

constexpr int kMaskAlpha = 200;

void PaintRounded(QWidget* window) {
  QPainter painter(window);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(window->rect()), 4, 4);
  painter.fillPath(path, Qt::white);
}

}  // namespace

CMaskDlg::CMaskDlg(QWidget* main_window, int mode)
    : QDialog(main_window, Qt::Tool | Qt::FramelessWindowHint), main_window_(main_window), mode_(mode) {
  setObjectName(QStringLiteral("CMaskDlg"));
  setWindowTitle(QStringLiteral("Mask"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowModality(Qt::WindowModal);
  setGeometry(main_window->geometry().topLeft().x(), main_window->geometry().topLeft().y(), 360, 604);
}

void CMaskDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0x0B, 0x05, 0x09, kMaskAlpha));
}

void CMaskDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (child_ != nullptr) return;
  // Cover the main window exactly, then put the prompt (or the waiting window) on top.
  move(main_window_->geometry().topLeft());
  const QRect main_rect = main_window_->geometry();
  child_ = mode_ == kMaskPingPrompt ? static_cast<QDialog*>(new CPingTest(this, main_rect))
                                    : static_cast<QDialog*>(new CLoading(this, main_rect));
  child_->setAttribute(Qt::WA_DeleteOnClose);
  child_->open();
}

bool CMaskDlg::event(QEvent* event) {
  if (event->type() == UM_PING_DIALOG_RUN) {
    close();
    QCoreApplication::postEvent(main_window_, new QEvent(UM_RUN_PING_TEST));
    return true;
  }
  return QDialog::event(event);
}

void CMaskDlg::closeEvent(QCloseEvent* event) {
  if (child_ != nullptr) child_->close();
  QDialog::closeEvent(event);
}

CPingTest::CPingTest(CMaskDlg* mask, const QRect& main_rect) : QDialog(mask, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("CPingTest"));
  setWindowTitle(QStringLiteral("PING"));
  setAttribute(Qt::WA_TranslucentBackground);
  setWindowModality(Qt::WindowModal);
  setGeometry(main_rect.left() + 40, main_rect.top() + 183, 280, 239);
  setFont(MainLayout::Font(6));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 24, 20, 0);
  QLabel* title = MakeLabel(this, "pingTitle", QStringLiteral("Run ping test?"));
  title->setFont(MainLayout::Font(12));
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  QLabel* notice =
      MakeLabel(this, "pingNotice", QStringLiteral("Run ping test, detect the fastest server node in your area."));
  notice->setWordWrap(true);
  notice->setAlignment(Qt::AlignCenter);
  notice->setFont(MainLayout::Font(6));
  notice->setStyleSheet(QStringLiteral("color:#FF9BA1AA;"));
  column->addWidget(notice, 1);
  auto* rule = new QWidget(this);
  rule->setObjectName(QStringLiteral("pingRule"));
  rule->setFixedHeight(1);
  rule->setAttribute(Qt::WA_StyledBackground);
  rule->setStyleSheet(QStringLiteral("background:#FFE6E6E7;"));
  column->addWidget(rule);
  auto* row = new QHBoxLayout;
  QPushButton* cancel =
      MakeButton(this, "cancel", QStringLiteral("Cancel"), QStringLiteral("Closes the prompt; no test runs"));
  QPushButton* run = MakeButton(this, "runTest", QStringLiteral("Run Test"),
                                QStringLiteral("Measures the latency of every server and shows the list"));
  cancel->setStyleSheet(QStringLiteral("QPushButton{border:none;color:#FF9BA1AA;}"));
  run->setStyleSheet(QStringLiteral("QPushButton{border:none;color:#FF1C83F7;}"));
  for (QPushButton* b : {cancel, run}) {
    b->setFont(MainLayout::Font(1));
    b->setMinimumHeight(48);
    row->addWidget(b);
  }
  run->setDefault(true);
  run->setFocus();
  column->addLayout(row);
  connect(cancel, &QPushButton::clicked, this, [this, mask] {
    close();
    mask->close();
  });
  connect(run, &QPushButton::clicked, this, [this, mask] {
    close();
    QCoreApplication::postEvent(mask, new QEvent(UM_PING_DIALOG_RUN));
  });
}

void CPingTest::paintEvent(QPaintEvent*) { PaintRounded(this); }

CLoading::CLoading(CMaskDlg* mask, const QRect& main_rect) : QDialog(mask, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("CLoading"));
  setWindowTitle(QStringLiteral("Loading"));
  setAttribute(Qt::WA_TranslucentBackground);
  setGeometry(main_rect.left() + 40, main_rect.top() + 215, 280, 174);
  auto* column = new QVBoxLayout(this);
  auto* ring = new CAnimRing(this, "loadingRing", QStringLiteral("images/main/ING.gif"));
  ring->setFixedSize(28, 28);
  ring->Play();
  column->addWidget(ring, 0, Qt::AlignCenter);
}

void CLoading::paintEvent(QPaintEvent*) { PaintRounded(this); }

CMaskDlg* OpenMask(QWidget* main_window, int mode) {
  auto* mask = new CMaskDlg(main_window, mode);
  mask->open();
  return mask;
}

}  // namespace quorvex::ui
