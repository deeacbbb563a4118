#include "message_box.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "language.h"
#include "mirror.h"
#include "ui_MsgboxErrorWnd.h"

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
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::MsgboxErrorWnd>()) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFont(i18n::UiFont(16, false, QStringLiteral("Helvetica")));

  ui_->setupUi(this);
  setFixedSize(340, 220);
  if (layoutDirection() == Qt::RightToLeft) i18n::MirrorPlacedChildren(this);
  connect(ui_->close_btn, &QPushButton::clicked, this, [this] { done(0); });
  ui_->tip_lab->setText(message);
  ui_->tip_lab->setToolTip(message);
  ui_->tip_lab->setAccessibleDescription(message);
  const QString button_text = button.isEmpty() ? tr("OK") : button;
  ui_->ok_btn->setText(button_text);
  ui_->ok_btn->setAccessibleName(button_text);
  ui_->ok_btn->setFocus();
  connect(ui_->ok_btn, &QPushButton::clicked, this, [this] { done(1); });
}

CMessageBoxErrorWnd::~CMessageBoxErrorWnd() = default;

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
