#include "mirror.h"

#include <QAbstractScrollArea>
#include <QLayout>
#include <QStackedWidget>
#include <QWidget>

namespace quorvex::i18n {
namespace {

// A stacked widget gives a page its size only when the page is shown; every page has the
// stack's size.
int PlacementWidth(const QWidget* parent) {
  if (const auto* stack = qobject_cast<const QStackedWidget*>(parent->parentWidget())) return stack->width();
  return parent->width();
}

bool PlacedByCoordinates(const QWidget* widget) {
  const QWidget* parent = widget->parentWidget();
  if (parent == nullptr || widget->isWindow() || parent->layout() != nullptr) return false;
  // Scroll areas place their viewport, bars and content themselves.
  if (qobject_cast<const QAbstractScrollArea*>(parent) != nullptr) return false;
  if (parent->parentWidget() != nullptr && qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) != nullptr)
    return false;
  // Inner parts of Qt's own controls.
  return !widget->objectName().startsWith(QLatin1String("qt_"));
}

}  // namespace

void MirrorPlacedChildren(QWidget* window) {
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (!PlacedByCoordinates(widget)) continue;
    const QRect placed = widget->geometry();
    widget->move(PlacementWidth(widget->parentWidget()) - placed.x() - placed.width(), placed.y());
  }
}

}  // namespace quorvex::i18n
