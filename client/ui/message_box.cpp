#include "message_box.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "widgets.h"

namespace quorvex::ui {
namespace {

constexpr int kCaptionBand = 30;
MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

CMessageBoxErrorWnd::CMessageBoxErrorWnd(QWidget* owner, const QString& message, const QString& button)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("CMessageBoxErrorWnd"));
  setWindowTitle(QStringLiteral("Quorvex"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(340, 220);
  QFont font(QStringLiteral("Helvetica"));
  font.setPixelSize(16);
  setFont(font);

  auto* close = MakeImageButton(this, "close_btn", ":/images/err/icon_close.png", "close",
                                "Closes this message without confirming it");
  close->setGeometry(290, 26, 26, 26);
  close->setToolTip(QStringLiteral("close"));
  connect(close, &QPushButton::clicked, this, [this] { done(0); });

  auto* tip = new QLabel(message, this);
  tip->setObjectName(QStringLiteral("tip_lab"));
  tip->setAlignment(Qt::AlignCenter);
  tip->setWordWrap(true);
  tip->setToolTip(message);
  tip->setTextInteractionFlags(Qt::TextSelectableByMouse);
  tip->setGeometry(20, 70, 300, 60);
  tip->setStyleSheet(QStringLiteral("color:#455C66;"));
  tip->setAccessibleName(QStringLiteral("Message"));
  tip->setAccessibleDescription(message);

  auto* ok = MakeButton(this, "ok_btn", button, "Confirms this message and closes it");
  ok->setGeometry(100, 130, 151, 44);
  ok->setStyleSheet(
      QStringLiteral("QPushButton{color:white;background:#55CEE0;border:none;border-radius:22px;}"
                     "QPushButton:hover{background:#3FB9CC;}"));
  ok->setDefault(true);
  ok->setAutoDefault(true);
  ok->setFocus();
  connect(ok, &QPushButton::clicked, this, [this] { done(1); });
  setTabOrder(ok, close);
}

void CMessageBoxErrorWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
  painter.fillPath(path, Qt::white);
  painter.setPen(QColor(0xE6, 0xE6, 0xE7));
  painter.drawPath(path);
}

void CMessageBoxErrorWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || event->position().y() >= kCaptionBand) return;
  if (windowHandle() != nullptr && windowHandle()->startSystemMove()) return;
  drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CMessageBoxErrorWnd::mouseMoveEvent(QMouseEvent* event) {
  if ((event->buttons() & Qt::LeftButton) && !drag_offset_.isNull())
    move(event->globalPosition().toPoint() - drag_offset_);
}

int ShowMessageBox(QWidget* owner, const QString& message, const QString& button) {
  CMessageBoxErrorWnd box(owner, message, button);
  if (owner != nullptr) box.move(owner->geometry().center() - box.rect().center());
  if (Hook()) QTimer::singleShot(0, &box, [&box] { Hook()(box); });
  return box.exec();
}

}  // namespace quorvex::ui
