#pragma once
// The dark veil over the main window (CMaskDlg) and what it carries: the ping-test prompt
// (CPingTest, mode 1) or the waiting window (CLoading, mode 2). "Run Test" in the prompt
// tells the mask (UM_PING_DIALOG_RUN), which closes and asks the main window to run the test
// (UM_RUN_PING_TEST); "Cancel" closes both and nothing runs.

#include <QDialog>
#include <QPointer>
#include <memory>

#include "widgets.h"

namespace Ui {
class PingPrompt;
class LoadWindow;
class MaskWindow;
}  // namespace Ui

namespace quorvex::ui {

enum MaskMode { kMaskPingPrompt = 1, kMaskLoading = 2 };

class CMaskDlg : public QDialog {
 public:
  CMaskDlg(QWidget* main_window, int mode);
  ~CMaskDlg() override;
  QDialog* child() const { return child_; }

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* main_window_;
  int mode_;
  std::unique_ptr<Ui::MaskWindow> ui_;
  QPointer<QDialog> child_;
};

class CPingTest : public QDialog {
 public:
  CPingTest(CMaskDlg* mask, const QRect& main_rect);
  ~CPingTest() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::unique_ptr<Ui::PingPrompt> ui_;
};

class CLoading : public QDialog {
 public:
  CLoading(CMaskDlg* mask, const QRect& main_rect);
  ~CLoading() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::unique_ptr<Ui::LoadWindow> ui_;
};

// Opens the mask over `main_window` without waiting; the mask deletes itself when closed.
CMaskDlg* OpenMask(QWidget* main_window, int mode);

}  // namespace quorvex::ui
