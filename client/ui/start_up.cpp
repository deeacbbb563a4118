/*
 * Registers the client's private font from its file and reports a failure in a message box.
 */
#include "start_up.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>

#include "message_box.h"

namespace quorvex::ui {

int LoadPrivateFont(const std::string& program_dir) {
  // `program_dir` must end with a slash, since the path is appended directly.
  QFile file(QString::fromStdString(program_dir + "font/RobotoRegular.ttf"));
  const int id = file.open(QIODevice::ReadOnly) ? QFontDatabase::addApplicationFontFromData(file.readAll()) : -1;
  if (id < 0) ShowMessageBox(nullptr, QCoreApplication::translate("StartUp", kFontErrorText));
  return id;
}

}  // namespace quorvex::ui
