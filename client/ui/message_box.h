#pragma once
// CMessageBoxErrorWnd: the client's modal message box (340x220, frameless, dragged by its
// 30-pixel caption band): "tip_lab" holds the text (its tooltip repeats it), "ok_btn" closes
// with 1, "close_btn" and the desktop's close command with 0.

#include <QCoreApplication>
#include <QDialog>
#include <QString>
#include <functional>

#include <memory>

namespace Ui {
class MsgboxErrorWnd;
}

namespace quorvex::ui {

class CMessageBoxErrorWnd : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CMessageBoxErrorWnd)

 public:
  CMessageBoxErrorWnd(QWidget* owner, const QString& message, const QString& button);
  ~CMessageBoxErrorWnd() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  std::unique_ptr<Ui::MsgboxErrorWnd> ui_;
  QPoint drag_offset_;
};

// Shows the box modally; 1 when closed with the button, 0 otherwise. The button says "OK"
// (translated) unless `button` names it.
int ShowMessageBox(QWidget* owner, const QString& message, const QString& button = QString());

// Tests answer boxes through this hook: while set, every box is handed to it once shown (the
// hook closes it, for example by clicking "ok_btn"); the box stays modal as it is for users.
using MessageBoxHook = std::function<void(CMessageBoxErrorWnd& box)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace quorvex::ui
