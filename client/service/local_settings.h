#pragma once
// "local.cfg": the Windows profile file as a UTF-8 INI file with the same section
// and keys, read and written through GLib's key-file parser. Written with mode 0600: it holds
// the account and, without a keyring, the sealed password.

#include <string>

namespace quorvex {

inline constexpr char kLocalSettingsName[] = "local.cfg";
inline constexpr char kConfigSection[] = "config";
// The window's settings, each "1" or "0" (keys of this client only; other versions ignore them).
// "1" when the window connects in whole-machine mode.
inline constexpr char kMachineModeKey[] = "WholeMachine";
// Whole-machine mode's kill switch (default off) and its local-network exception (default on).
inline constexpr char kBlockWhenDownKey[] = "BlockWhenDown";
inline constexpr char kAllowLanKey[] = "KeepLocalNetwork";
// Whole-machine mode's resolver through the tunnel for DNS to the local network, an IPv4
// address (missing: the mode's default).
inline constexpr char kTunnelDnsKey[] = "TunnelDns";
// The user's choice to start at login; the autostart entry is written or removed with it.
inline constexpr char kStartAtLoginKey[] = "StartAtLogin";
// Connect the last server when the window client starts (default off).
inline constexpr char kConnectAtStartKey[] = "ConnectAtStart";
// The server key ("vip", "free" or a server id) and the desktop mode ("global" or "pac") of the
// window's last successful connect, for connecting at start.
inline constexpr char kLastServerKey[] = "LastServer";
inline constexpr char kLastModeKey[] = "LastMode";
// The window's language ("en", "zh_CN", ...; the system's when missing).
inline constexpr char kLanguageSettingKey[] = "language";
// The settings that belong to the user rather than to the signed-in account: signing out
// forgets the account and its password and keeps these.
inline constexpr const char* kUserSettingKeys[] = {kLanguageSettingKey, kMachineModeKey,   kBlockWhenDownKey,
                                                   kAllowLanKey,        kStartAtLoginKey, kConnectAtStartKey};
// Values are read up to 1023 characters, the limit other versions of the client read
// "local.cfg" with, so a longer value means the same thing to all of them.
inline constexpr size_t kProfileValueLimit = 1023;

// The value of `key` in `section`, or "" when the file, section or key is missing.
std::string ReadProfileValue(const std::string& path, const char* section, const char* key);
// Sets `key` in `section`, keeping the rest of the file; false when it cannot be written.
bool WriteProfileValue(const std::string& path, const char* section, const char* key, const std::string& value);

// A "1"/"0" setting of the [config] section; `fallback` when it is missing or neither.
bool ReadProfileFlag(const std::string& path, const char* key, bool fallback);
bool WriteProfileFlag(const std::string& path, const char* key, bool on);

}  // namespace quorvex
