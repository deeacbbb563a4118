#pragma once
// Starting the window client at login: an entry in the user's XDG autostart folder
// ($XDG_CONFIG_HOME/autostart/, default ~/.config/autostart/) that every desktop following the
// XDG autostart rules runs when the user logs in. The entry starts the window client with
// kStartMinimisedArgument, so it opens in the tray (minimised where there is none). The
// user's choice is also kept in "local.cfg" (kStartAtLoginKey); the entry is what the desktop
// reads, so it decides what is on.

#include <string>

namespace quorvex {

// The desktop entry's name: the application id of the package's own entry, so a desktop that
// lists startup programs shows ours under the same name and icon.
inline constexpr char kAutostartEntryName[] = "io.github.quorvex.Quorvex.desktop";
// The window client's argument that starts it without showing its window.
inline constexpr char kStartMinimisedArgument[] = "--minimized";

// The entry's full path; empty without a home folder.
std::string AutostartEntryPath();
// The text of the entry that starts `window_client` (an absolute path) minimised; empty when
// the path cannot be said in a desktop entry (not absolute, a line break or a control byte).
std::string AutostartEntryText(const std::string& window_client);
// True while our entry is there and not switched off (Hidden=true, or the
// X-GNOME-Autostart-enabled=false that GNOME's startup settings write).
bool AutostartEnabled();

// Writes the entry for `window_client`, or removes it, then keeps the choice in the
// "local.cfg" at `settings_path`. False with *error (the text for the user) when the entry
// could not be written or removed (nothing changed), or when only the choice could not be
// saved (the entry is as asked; the text says so).
bool SetStartAtLogin(bool on, const std::string& window_client, const std::string& settings_path, std::string* error);

}  // namespace quorvex
