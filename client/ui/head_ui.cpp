/*
 * Draws a picture clipped to an ellipse with an outline on top, inside a push button. Dynamic
 * properties set by a layout file arrive as change events in event(), which passes them to
 * SetAttribute; paintEvent then draws from the stored values.
 */
#include "head_ui.h"

#include <QDynamicPropertyChangeEvent>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace quorvex::ui {

CHeadUI::CHeadUI(QWidget* parent, const std::string& program_dir) : QPushButton(parent), program_dir_(program_dir) {
  setFlat(true);
  setCursor(Qt::PointingHandCursor);
}

CHeadUI::CHeadUI(QWidget* parent) : CHeadUI(parent, std::string()) {}

bool CHeadUI::event(QEvent* event) {
  if (event->type() == QEvent::DynamicPropertyChange) {
    const QByteArray name = static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName();
    const QVariant value = property(name.constData());
    if (value.isValid()) SetAttribute(QString::fromLatin1(name), value.toString());
  }
  return QPushButton::event(event);
}

void CHeadUI::SetAttribute(const QString& name, const QString& value) {
  if (name == QStringLiteral("defaultbkimage")) {
    default_image_ = value;
  } else if (name == QStringLiteral("bkimage")) {
    // Plain concatenation, so the separator must come from program_dir_ or the value. The folder
    // has to be set before this attribute, as the path is settled here.
    const QString beside_program = QString::fromStdString(program_dir_) + value;
    image_ = QFileInfo::exists(value) ? value : QFileInfo::exists(beside_program) ? beside_program : value;
    update();
  } else if (name == QStringLiteral("pencolor")) {
    // Read as AARRGGBB: "#FF3366CC" is opaque, while "#3366CC" gets alpha 0 and leaves the outline
    // invisible. Text that is not hex keeps the old colour.
    QString hex = value.trimmed();
    if (hex.startsWith(QLatin1Char('#'))) hex.remove(0, 1);
    bool ok = false;
    const uint colour = hex.toUInt(&ok, 16);
    if (ok) pen_colour_ = colour;
  } else if (name == QStringLiteral("autopencolor")) {
    auto_pen_colour_ = value == QStringLiteral("true");
  } else if (name == QStringLiteral("penwidth")) {
    pen_width_ = value.toInt();
  }
}

void CHeadUI::paintEvent(QPaintEvent*) {
  // The default serves only while no image is set; a set image that fails to load draws nothing,
  // not even the outline.
  const QPixmap picture(image_.isEmpty() ? default_image_ : image_);
  if (picture.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath ellipse;
  ellipse.addEllipse(QRectF(rect()));
  painter.setClipPath(ellipse);
  painter.drawPixmap(rect(), picture);
  painter.setClipping(false);
  QColor pen = QColor::fromRgba(pen_colour_);
  if (auto_pen_colour_ && parentWidget() != nullptr) {
    // The colour behind the control: its parent's background, fully opaque.
    pen = parentWidget()->palette().color(parentWidget()->backgroundRole());
    pen.setAlpha(255);
  }
  painter.setPen(QPen(pen, pen_width_));
  painter.setBrush(Qt::NoBrush);
  // The stroke is centred on its path: at width 2 an inset of 1 keeps it inside the control.
  const qreal inset = pen_width_ / 2.0;
  painter.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

}  // namespace quorvex::ui
