#include "main_wnd.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QWindow>

#include "language.h"
#include "mirror.h"
#include "progress.h"
#include "ui_main.h"

namespace quorvex::update {

// The worker's reports, turned into events for the UI thread: the worker never touches a
// widget.
class CMainWnd::Sink : public UpdateSink {
 public:
  explicit Sink(CMainWnd* window) : window_(window) {}
  void OnFileCount(int count) override { window_->file_count_.store(count); }
  void OnProgress(int percent, int index) override {
    QCoreApplication::postEvent(window_, new CDownloadProgressEvent(percent, index));
  }
  void OnFinished(const UpdateResult& result) override {
    QMetaObject::invokeMethod(
        window_,
        [window = window_, result] {
          window->result_ = result;
          window->finishing_ = true;
          window->close();
        },
        Qt::QueuedConnection);
  }

 private:
  CMainWnd* window_;
};

CMainWnd::CMainWnd(UpdateFolders folders, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      ui_(std::make_unique<Ui::UpdaterWindow>()),
      folders_(std::move(folders)),
      sink_(std::make_unique<Sink>(this)) {
  ui_->setupUi(this);
  setFixedSize(size());
  ui_->progress->setPixmap(QPixmap(QStringLiteral(":/bk/progress.png")));
  setFont(i18n::UiFont(16));
  ui_->notice->setFont(i18n::UiFont(12));
  ui_->tip_value->setText(tr("(%1%)").arg(0));
  if (layoutDirection() == Qt::RightToLeft) i18n::MirrorPlacedChildren(this);
  // Nothing done yet: the fill starts as an empty strip at 1 % of the track.
  const QRect empty(static_cast<int>(ui_->progress->width() * 0.01), 0, 0, ui_->progress->height());
  ui_->progress_val->setGeometry(QStyle::visualRect(layoutDirection(), ui_->progress->rect(), empty));
}

CMainWnd::~CMainWnd() { threads_.Release(); }

void CMainWnd::WorkerEntry(void* window, std::stop_token stop) {
  auto* self = static_cast<CMainWnd*>(window);
  RunUpdate(self->folders_, *self->sink_, std::move(stop));
}

void CMainWnd::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  // "windowinit": to the front, then the worker.
  started_ = true;
  raise();
  activateWindow();
  threads_.Start(&CMainWnd::WorkerEntry, this);
}

bool CMainWnd::event(QEvent* event) {
  if (event->type() == UM_DOWNLOAD_PROGRESS) {
    const auto* progress = static_cast<CDownloadProgressEvent*>(event);
    ShowProgress(progress->Percent(), progress->Index());
    return true;
  }
  return QWidget::event(event);
}

void CMainWnd::ShowProgress(int percent, int index) {
  const int count = file_count_.load();
  const int whole = ProgressPercent(count, percent, index);
  // The fill spans the track from 1 % of its width to the fraction done.
  const int track = ui_->progress->width();
  const int left = static_cast<int>(track * 0.01);
  const int right = static_cast<int>(track * (whole / 100.0));
  // Right to left, the fill grows from the track's right end.
  const QRect fill(left, 0, std::max(0, right - left), ui_->progress->height());
  ui_->progress_val->setGeometry(QStyle::visualRect(layoutDirection(), ui_->progress->rect(), fill));
  ui_->tip_value->setText(tr("(%1%)").arg(whole));
}

void CMainWnd::closeEvent(QCloseEvent* event) {
  // The desktop's close command only hides the window: the update goes on, and the client
  // still starts when it is done.
  if (!finishing_) {
    event->ignore();
    hide();
    return;
  }
  event->accept();
  emit closed();
}

void CMainWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Right to left, the mark stands beside the mirrored title.
  if (layoutDirection() == Qt::RightToLeft) painter.setTransform(QTransform(-1, 0, 0, 1, width(), 0));
  painter.drawPixmap(rect(), QPixmap(QStringLiteral(":/bk/bk.png")));
}

void CMainWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The whole window is the caption: let the window manager move it where it can.
  if (windowHandle() != nullptr && windowHandle()->startSystemMove()) return;
  drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CMainWnd::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - drag_offset_);
}

}  // namespace quorvex::update
