#include "start_up.h"

#include <QFile>
#include <QFontDatabase>

#include "common/debug_output.h"
#include "control/system_proxy.h"
#include "control/vmess_core.h"
#include "message_box.h"

namespace quorvex::ui {

int LoadPrivateFont(const std::string& program_dir) {
  QFile file(QString::fromStdString(program_dir + "font/RobotoRegular.ttf"));
  const int id = file.open(QIODevice::ReadOnly) ? QFontDatabase::addApplicationFontFromData(file.readAll()) : -1;
  if (id < 0) ShowMessageBox(nullptr, QString::fromLatin1(kFontErrorText));
  return id;
}

bool PutRightLeftovers(const std::string& program_dir, CDesktopProxy& desktop) {
  // A client of this folder that still runs owns the saved settings and its core.
  if (SavedProxyOwner(program_dir) != 0) return false;
  const bool restored = RestoreLeftoverProxySettings(desktop, program_dir);
  StopCore(program_dir);
  DeleteCoreConfig(program_dir);
  if (restored) DebugOutput("the desktop proxy settings left by an earlier run were restored\n");
  return restored;
}

}  // namespace quorvex::ui
