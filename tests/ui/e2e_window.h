#pragma once
// Opening the window client on an installation of the demo world, finding the rows the
// server list builds, watching the advert rotation, and demo data files made for one test.

#include <json/reader.h>
#include <json/writer.h>
#include <QList>
#include <QPushButton>
#include <QString>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "common/settings.h"
#include "connect_fixture.h"
#include "main_wnd.h"

namespace quorvex::test {

// `adjust` changes the options before the window is made (a tray, a network that is not up).
inline std::unique_ptr<ui::CMainWnd> OpenWindow(const ClientInstall& install,
                                               const std::function<void(ui::MainWndOptions&)>& adjust = nullptr) {
  ui::MainWndOptions options;
  options.program_dir = install.dir();
  options.bootstrap_url = BootstrapUrl();
  if (adjust) adjust(options);
  auto window = std::make_unique<ui::CMainWnd>(std::move(options));
  window->show();
  return window;
}

// Buttons named `name` under the server tree or the search results that show `text`.
inline QList<QPushButton*> Rows(QWidget* window, const QString& name, const QString& text = QString()) {
  QList<QPushButton*> rows;
  for (QPushButton* button : window->findChildren<QPushButton*>(name))
    if (text.isEmpty() || button->text() == text) rows.append(button);
  return rows;
}

// The advert shown first, then after each of `ticks` periods of the rotation timer.
inline QList<int> AdvertTurns(ui::CMainWnd& window, int ticks) {
  QWidget* advert = window.findChild<QWidget*>(QStringLiteral("buttomAdverBtn"));
  QList<int> shown{advert->property("tag").toInt()};
  for (int tick = 0; tick < ticks; ++tick) {
    window.Notify(QStringLiteral("timer"), advert, ui::kAdvertTimer);
    shown.append(advert->property("tag").toInt());
  }
  return shown;
}

// A copy of the demo data in `folder` (with its images and update area), changed by `edit`;
// its path, or "" when the shipped file could not be read or `edit` refused.
inline std::string EditedDemoData(const std::string& folder, const std::function<bool(Json::Value&)>& edit) {
  const std::string path = DataWithAccounts(folder, {});
  Json::Value data;
  std::ifstream in(path);
  Json::CharReaderBuilder reader;
  std::string errors;
  if (!Json::parseFromStream(reader, in, &data, &errors) || !edit(data)) return "";
  std::ofstream(path) << Json::writeString(Json::StreamWriterBuilder(), data);
  return path;
}

}  // namespace quorvex::test
