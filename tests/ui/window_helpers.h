#pragma once
// Driving the client's windows by control name, and answering its message boxes.

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

#include "message_box.h"

namespace quorvex::test {

// The control named `name`: a visible one first (several pages share names), else any.
template <typename T = QWidget>
T* Find(QWidget* root, const QString& name) {
  T* any = nullptr;
  for (T* found : root->findChildren<T*>(name)) {
    if (found->isVisible()) return found;
    if (any == nullptr) any = found;
  }
  return any;
}

inline bool Click(QWidget* root, const QString& name) {
  auto* button = Find<QAbstractButton>(root, name);
  if (button == nullptr || !button->isEnabled()) return false;
  button->click();
  return true;
}

inline QString TextOf(QWidget* root, const QString& name) {
  if (auto* label = Find<QLabel>(root, name)) return label->text();
  if (auto* button = Find<QAbstractButton>(root, name)) return button->text();
  return QStringLiteral("<no control %1>").arg(name);
}

inline int PageOf(QWidget* root) {
  auto* popup = Find<QStackedWidget>(root, QStringLiteral("popupWndLayout"));
  return popup->isHidden() ? -1 : popup->currentIndex();
}

// The names of the visible controls under `root` that a user can act on but a screen reader
// could not announce (no accessible name or description) or the keyboard could not reach;
// `checked` counts the controls looked at.
inline QStringList InaccessibleControls(QWidget* root, int& checked) {
  QStringList missing;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    const bool interactive =
        qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget);
    if (!interactive || !widget->isVisible()) continue;
    ++checked;
    if (widget->accessibleName().isEmpty() || widget->accessibleDescription().isEmpty() ||
        widget->focusPolicy() == Qt::NoFocus)
      missing.append(widget->objectName());
  }
  return missing;
}

// Records every message box and closes it with its button ("ok_btn"), or with "close_btn".
class BoxAnswerer {
 public:
  explicit BoxAnswerer(bool with_ok = true) {
    ui::SetMessageBoxHook([this, with_ok](ui::CMessageBoxErrorWnd& box) {
      texts.append(box.findChild<QLabel*>(QStringLiteral("tip_lab"))->text());
      tooltips.append(box.findChild<QLabel*>(QStringLiteral("tip_lab"))->toolTip());
      box.findChild<QPushButton*>(with_ok ? QStringLiteral("ok_btn") : QStringLiteral("close_btn"))->click();
    });
  }
  ~BoxAnswerer() { ui::SetMessageBoxHook(nullptr); }
  QStringList texts;
  QStringList tooltips;
};

}  // namespace quorvex::test
