#pragma once
// CMainWnd: the updater's only window. 320x178, frameless, dragged by any point, showing the
// progress of the update worker it starts when it is first shown. The worker reports through
// events posted to this window (UM_DOWNLOAD_PROGRESS) and a queued close; the window reaches
// the worker only through its thread registry, which stops and joins it at destruction.

#include <QEvent>
#include <QWidget>
#include <atomic>
#include <memory>

#include "thread_manager.h"
#include "update_worker.h"

class QFrame;
class QLabel;
namespace Ui {
class UpdaterWindow;
}

namespace quorvex::update {

// Posted by the worker: percent (0-100) of the file with the 1-based index.
inline constexpr QEvent::Type UM_DOWNLOAD_PROGRESS = static_cast<QEvent::Type>(2024);

class CDownloadProgressEvent : public QEvent {
 public:
  CDownloadProgressEvent(int percent, int index) : QEvent(UM_DOWNLOAD_PROGRESS), percent_(percent), index_(index) {}
  int Percent() const { return percent_; }
  int Index() const { return index_; }

 private:
  int percent_;
  int index_;
};

class CMainWnd : public QWidget {
  Q_OBJECT

 public:
  explicit CMainWnd(UpdateFolders folders, QWidget* parent = nullptr);
  ~CMainWnd() override;

  int FileCount() const { return file_count_.load(); }
  // What the update did; filled when the worker has finished and the window closes.
  const UpdateResult& Result() const { return result_; }

 signals:
  // The window was closed for good (the update is over); the program ends.
  void closed();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  class Sink;
  static void WorkerEntry(void* window, std::stop_token stop);
  void ShowProgress(int percent, int index);

  std::unique_ptr<Ui::UpdaterWindow> ui_;
  UpdateFolders folders_;
  std::unique_ptr<Sink> sink_;
  std::atomic<int> file_count_{0};
  UpdateResult result_;
  bool started_ = false;
  bool finishing_ = false;
  QPoint drag_offset_;
  // Last member: destroyed first, so the worker is stopped and joined while the rest exists.
  CWindowMultiThreadManager threads_;
};

}  // namespace quorvex::update
