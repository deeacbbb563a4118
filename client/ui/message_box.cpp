#include "message_box.h"

#include <algorithm>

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
constexpr int kBoxWidth = 340;
constexpr int kBoxHeight = 220;
// How far a long text may grow the box: a few more lines stay on any screen; the tooltip and
// the accessible description keep the whole text beyond that.
constexpr int kMaxExtraHeight = 260;
constexpr int kTextGap = 12;  // between a grown text and the button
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
  ui_->tip_lab->setText(message);
  // The layout has room for two or three lines; a longer text (the reason a connect failed,
  // how to update a package installation) grows the box downwards instead of running under
  // the button.
  ui_->tip_lab->ensurePolished();
  const int room = ui_->tip_lab->height();
  const int needed = ui_->tip_lab->heightForWidth(ui_->tip_lab->width()) + kTextGap;
  const int extra = needed > room ? std::min(needed - room, kMaxExtraHeight) : 0;
  if (extra > 0) {
    ui_->tip_lab->resize(ui_->tip_lab->width(), room + extra);
    ui_->ok_btn->move(ui_->ok_btn->x(), ui_->ok_btn->y() + extra);
  }
  setFixedSize(kBoxWidth, kBoxHeight + extra);
  if (layoutDirection() == Qt::RightToLeft) i18n::MirrorPlacedChildren(this);
  connect(ui_->close_btn, &QPushButton::clicked, this, [this] { done(0); });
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
