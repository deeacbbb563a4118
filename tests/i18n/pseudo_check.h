#pragma once
// The window tests' reading of the pseudo-translation (every translated text in brackets):
// which texts a user sees that did not pass through translation.

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

namespace quorvex::test {

// True when `text` holds, outside its bracketed (translated) parts, no letter: numbers, spaces
// and punctuation may join translated texts. Brackets nest where a translated text takes
// another one as an argument.
inline bool PassedTranslation(QString text) {
  static const QRegularExpression bracketed(QStringLiteral("\\[[^\\[\\]]*\\]"));
  for (QString before; before != text;) {
    before = text;
    text.replace(bracketed, QString());
  }
  for (const QChar c : text)
    if (c.isLetter()) return false;
  return true;
}

// Every text of `root` and its widgets that a user sees or a screen reader announces (texts,
// placeholders, tooltips, accessible names and descriptions, the window title) and that did
// not pass through translation, as "objectName: text". `service` lists the texts the service
// sent, shown as sent wherever they appear. `visible_only`: only widgets shown now.
inline QStringList UntranslatedTexts(QWidget* root, const QStringList& service = {}, bool visible_only = true) {
  QStringList found;
  auto check = [&](const QWidget* widget, const QString& text) {
    QString rest = text;
    for (const QString& sent : service) rest.replace(sent, QString());
    if (!PassedTranslation(rest)) found.append(widget->objectName() + QStringLiteral(": ") + text);
  };
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (const QWidget* widget : widgets) {
    if (visible_only && !widget->isVisible()) continue;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) check(widget, label->text());
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) check(widget, button->text());
    // What is typed in a field is the user's; its placeholder is ours.
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) check(widget, edit->placeholderText());
    if (const auto* box = qobject_cast<const QComboBox*>(widget)) check(widget, box->currentText());
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) check(widget, text->toPlainText());
    check(widget, widget->toolTip());
    check(widget, widget->accessibleName());
    check(widget, widget->accessibleDescription());
  }
  if (root->isWindow()) check(root, root->windowTitle());
  return found;
}

}  // namespace quorvex::test
