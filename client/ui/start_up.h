#pragma once
// The steps of the window client's start that come before its main window: the private font.

#include <QString>
#include <memory>
#include <string>

#include "sysproxy/desktop_proxy.h"

namespace quorvex::ui {

inline constexpr const char* kFontErrorText = QT_TRANSLATE_NOOP("StartUp", "Loading memory font error");

// Registers "font/RobotoRegular.ttf" of `program_dir` for this process; shows the font error
// box (without owner) and returns -1 when it cannot. The id to remove it again otherwise.
int LoadPrivateFont(const std::string& program_dir);

}  // namespace quorvex::ui
