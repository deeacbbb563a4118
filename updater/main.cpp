// quorvex-update: started by the client (without arguments) when files of its folder differ
// from the current release. Shows its window until the update is done, then ends; the
// client has been started again by then. Always ends with 0.

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QScreen>

#include "common/files.h"
#include "language.h"
#include "main_wnd.h"
#include "update_names.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string folder = quorvex::ExecutableDir();
  // The language the client was left in: the updater's folder is the client's.
  quorvex::i18n::CLanguage language;
  language.Apply(quorvex::i18n::SavedLanguage(folder));
  // The private font; without it the window falls back to a system font.
  QFile font(QString::fromStdString(folder + "font/RobotoRegular.ttf"));
  const int font_id = font.open(QIODevice::ReadOnly) ? QFontDatabase::addApplicationFontFromData(font.readAll()) : -1;
  if (!QFile::exists(QStringLiteral(":/bk/bk.png"))) {
    if (font_id >= 0) QFontDatabase::removeApplicationFont(font_id);
    return 0;
  }
  {
    quorvex::update::CMainWnd window({folder, quorvex::update::StagingFolder()});
    QObject::connect(&window, &quorvex::update::CMainWnd::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    window.move(window.screen()->availableGeometry().center() - window.rect().center());
    window.show();
    app.exec();
  }
  if (font_id >= 0) QFontDatabase::removeApplicationFont(font_id);
  return 0;
}
