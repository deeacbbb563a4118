/*
 * Makes the named buttons, labels and images of the window, and draws the animated connection
 * ring. The factories set object names and keep image paths in a "bkimage" property. CAnimRing
 * advances a frame counter by timer and paints by hand: the image name only selects the shape and
 * colour, and no picture is loaded for it.
 */
#include "widgets.h"

#include <QDynamicPropertyChangeEvent>
#include <QPainter>

namespace quorvex::ui {
namespace {

// One turn takes 36 frames of 40 ms, or 1.44 seconds.
constexpr int kFrameMs = 40;
constexpr int kFrames = 36;

}  // namespace

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QString& description) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setCursor(Qt::PointingHandCursor);
  // A button without text falls back to its object name, so it is never nameless to a screen
  // reader.
  button->setAccessibleName(text.isEmpty() ? QString::fromLatin1(name) : text);
  button->setAccessibleDescription(description);
  button->setAutoDefault(false);
  return button;
}

QPushButton* MakeImageButton(QWidget* parent, const char* name, const QString& image, const QString& accessible,
                             const QString& description) {
  QPushButton* button = MakeButton(parent, name, QString(), description);
  button->setAccessibleName(accessible);
  SetButtonImage(button, image);
  return button;
}

void SetButtonImage(QPushButton* button, const QString& image) {
  button->setProperty("bkimage", image);
  button->setStyleSheet(
      QStringLiteral("QPushButton{border:none;background:transparent;border-image:url(%1);}").arg(image));
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

QLabel* MakeImage(QWidget* parent, const char* name, const QString& image, int width, int height) {
  QLabel* label = MakeLabel(parent, name, QString());
  label->setFixedSize(width, height);
  label->setScaledContents(true);
  label->setProperty("bkimage", image);
  label->setPixmap(QPixmap(image));
  return label;
}

CAnimRing::CAnimRing(QWidget* parent, const char* name, const QString& image) : QWidget(parent), image_(image) {
  setObjectName(QString::fromLatin1(name));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(&timer_, &QTimer::timeout, this, [this] {
    frame_ = (frame_ + 1) % kFrames;
    update();
  });
}

// Unlike the other constructor, this one starts the animation itself.
CAnimRing::CAnimRing(QWidget* parent) : CAnimRing(parent, "", QStringLiteral("images/main/ING.gif")) { Play(); }

void CAnimRing::SetImage(const QString& image) {
  image_ = image;
  update();
}

void CAnimRing::Play() {
  // Starting a running timer would reset its interval, and frequent calls could then hold the ring
  // still.
  if (!timer_.isActive()) timer_.start(kFrameMs);
}

void CAnimRing::Stop() { timer_.stop(); }

// Lets code that knows only a QWidget drive the ring through the dynamic properties "image" and
// "playing". Removing a property yields an invalid value, which is ignored.
bool CAnimRing::event(QEvent* event) {
  if (event->type() == QEvent::DynamicPropertyChange) {
    const QByteArray name = static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName();
    const QVariant value = property(name.constData());
    if (name == "image" && value.isValid()) SetImage(value.toString());
    if (name == "playing" && value.isValid()) value.toBool() ? Play() : Stop();
  }
  return QWidget::event(event);
}

void CAnimRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The 8-pixel pen reaches 4 pixels beyond the outline, so an inset of 6 keeps it inside the
  // widget.
  const QRectF box = QRectF(rect()).adjusted(6, 6, -6, -6);
  const bool leaving = image_.contains(QStringLiteral("disconnecting"));
  const QColor accent = leaving ? QColor(0xFF, 0x9F, 0x43) : QColor(0x55, 0xCE, 0xE0);
  if (image_.endsWith(QStringLiteral("ING.gif"))) {
    // The outer ring: a faint track with a bright arc running round it.
    painter.setPen(QPen(QColor(0x55, 0xCE, 0xE0, 60), 8));
    painter.drawEllipse(box);
    painter.setPen(QPen(accent, 8, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, anticlockwise, so the minus sign makes it run
    // clockwise: frame 9 gives -1440, a quarter turn.
    painter.drawArc(box, -frame_ * 16 * 360 / kFrames, 100 * 16);
    return;
  }
  // The inner pulse: a filled disc that breathes.
  const double phase = (frame_ < kFrames / 2 ? frame_ : kFrames - frame_) / double(kFrames / 2);
  QColor fill = accent;
  fill.setAlphaF(0.35 + 0.45 * phase);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  const double inset = 10 * (1 - phase);
  painter.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
  painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
  const QPointF c = box.center();
  painter.drawLine(QPointF(c.x(), c.y() - 22), QPointF(c.x(), c.y() - 2));
  painter.drawArc(QRectF(c.x() - 20, c.y() - 18, 40, 40), 120 * 16, -240 * 16);
}

}  // namespace quorvex::ui
