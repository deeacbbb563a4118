/*
 * Lays a veil over the main window and, on the veil's show event, opens one dialog above it,
 * placed by pixel offsets from the main window's corner. The veil and its dialog are heap objects
 * that delete themselves on close, and the veil follows its dialog through a pointer that turns
 * null by itself. A request to run the test travels as posted events, from prompt to veil to main
 * window, so each receiver acts after the sender's handler has returned.
 */
#include "ping_mask.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "language.h"
#include "main_layout.h"
#include "ui_load.h"
#include "ui_mask.h"
#include "ui_ping.h"
#include "window_messages.h"

namespace quorvex::ui {
namespace {

void PaintRounded(QWidget* window) {
  QPainter painter(window);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(window->rect()), 4, 4);
  painter.fillPath(path, Qt::white);
}

}  // namespace

CMaskDlg::CMaskDlg(QWidget* main_window, int mode)
    : QDialog(main_window, Qt::Tool | Qt::FramelessWindowHint),
      main_window_(main_window),
      mode_(mode),
      ui_(std::make_unique<Ui::MaskWindow>()) {
  ui_->setupUi(this);
  ui_->maskVeil->setAttribute(Qt::WA_StyledBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowModality(Qt::WindowModal);
  setGeometry(main_window->geometry().topLeft().x(), main_window->geometry().topLeft().y(), 360, 604);
}

// Defined here because the header only forward-declares the Ui types, and unique_ptr needs the
// complete type to delete it.
CMaskDlg::~CMaskDlg() = default;

void CMaskDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window can be shown more than once; this keeps a second dialog from opening over a living
  // one.
  if (child_ != nullptr) return;
  // Cover the main window exactly, then put the prompt (or the waiting window) on top.
  move(main_window_->geometry().topLeft());
  const QRect main_rect = main_window_->geometry();
  // Any mode other than the prompt's gives the waiting window. The casts give both branches one
  // type.
  child_ = mode_ == kMaskPingPrompt ? static_cast<QDialog*>(new CPingTest(this, main_rect))
                                    : static_cast<QDialog*>(new CLoading(this, main_rect));
  child_->setAttribute(Qt::WA_DeleteOnClose);
  child_->open();
}

bool CMaskDlg::event(QEvent* event) {
  if (event->type() == UM_PING_DIALOG_RUN) {
    // Deletion on close waits for the event loop, so main_window_ can still be read on the next
    // line.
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

CPingTest::CPingTest(CMaskDlg* mask, const QRect& main_rect)
    : QDialog(mask, Qt::Tool | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::PingPrompt>()) {
  setAttribute(Qt::WA_TranslucentBackground);
  setWindowModality(Qt::WindowModal);
  setFont(MainLayout::Font(6));
  ui_->setupUi(this);
  // Centred on the 360x604 veil: 40 + 280 + 40 = 360 across, and 183 + 239 leaves 182 below.
  setGeometry(main_rect.left() + 40, main_rect.top() + 183, 280, 239);
  ui_->pingTitle->setFont(MainLayout::Font(12));
  ui_->pingNotice->setFont(MainLayout::Font(6));
  ui_->cancel->setFont(MainLayout::Font(1));
  ui_->runTest->setFont(MainLayout::Font(1));
  ui_->pingRule->setAttribute(Qt::WA_StyledBackground);
  ui_->runTest->setFocus();
  QPushButton* cancel = ui_->cancel;
  QPushButton* run = ui_->runTest;
  connect(cancel, &QPushButton::clicked, this, [this, mask] {
    close();
    mask->close();
  });
  connect(run, &QPushButton::clicked, this, [this, mask] {
    close();
    QCoreApplication::postEvent(mask, new QEvent(UM_PING_DIALOG_RUN));
  });
}

CPingTest::~CPingTest() = default;

void CPingTest::paintEvent(QPaintEvent*) { PaintRounded(this); }

CLoading::CLoading(CMaskDlg* mask, const QRect& main_rect)
    : QDialog(mask, Qt::Tool | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::LoadWindow>()) {
  ui_->setupUi(this);
  setAttribute(Qt::WA_TranslucentBackground);
  // Centred likewise: 215 above, 174 high, 215 below.
  setGeometry(main_rect.left() + 40, main_rect.top() + 215, 280, 174);
  setFont(i18n::UiFont(13, false, QStringLiteral("Microsoft YaHei UI")));
}

CLoading::~CLoading() = default;

void CLoading::paintEvent(QPaintEvent*) { PaintRounded(this); }

// The returned pointer dangles once the veil has closed and been deleted, so a caller that keeps
// it must notice that.
CMaskDlg* OpenMask(QWidget* main_window, int mode) {
  auto* mask = new CMaskDlg(main_window, mode);
  mask->open();
  return mask;
}

}  // namespace quorvex::ui
