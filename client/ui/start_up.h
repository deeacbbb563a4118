#pragma once
// The steps of the window client's start that come before its main window: the private font
// and putting right what a killed client left behind (desktop proxy settings, a core).

#include <QString>
#include <memory>
#include <string>

#include "sysproxy/desktop_proxy.h"

namespace quorvex::ui {

inline constexpr char kFontErrorText[] = "Loading memory font error";

// Registers "font/RobotoRegular.ttf" of `program_dir` for this process; shows the font error
// box (without owner) and returns -1 when it cannot. The id to remove it again otherwise.
int LoadPrivateFont(const std::string& program_dir);

// Restores the user's proxy settings saved by a client that no longer runs and ends a core
// it left; a running client of this folder keeps what it owns. True when settings were
// restored.
bool PutRightLeftovers(const std::string& program_dir, CDesktopProxy& desktop);

}  // namespace quorvex::ui
