#pragma once
// A main window without the service, for the window tests: no remote configuration, an
// unreachable connection URL, its own program folder.

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <string>

#include "main_wnd.h"
#include "test_support.h"

namespace quorvex::test {

struct OfflineWindow {
  // A desktop with a tray unless `has_tray` says otherwise.
  explicit OfflineWindow(ui::TrafficSource traffic = nullptr, std::function<bool()> has_tray = [] { return true; })
      : traffic_(std::move(traffic)), has_tray_(std::move(has_tray)) {
    Open();
  }
  // (Re)starts the window in the same folder, as a second start of the program.
  void Open() {
    window.reset();
    ui::MainWndOptions options;
    options.program_dir = folder.Path();
    options.start_remote_config = false;
    options.traffic = traffic_;
    options.tray_available = has_tray_;
    window = std::make_unique<ui::CMainWnd>(std::move(options));
    window->show();
  }
  void Post(int code, const std::string& message = "") {
    auto result = std::make_unique<TaskResult>();
    result->code = code;
    result->message = message;
    QCoreApplication::postEvent(window.get(), new ui::CTaskResultEvent(ui::UM_CONNECT_RESULT, std::move(result)));
  }
  TempFolder folder{"ui-window"};
  std::unique_ptr<ui::CMainWnd> window;

 private:
  ui::TrafficSource traffic_;
  std::function<bool()> has_tray_;
};

}  // namespace quorvex::test
