#pragma once
// "local.cfg": the Windows profile file as a UTF-8 INI file with the same section
// and keys, read and written through GLib's key-file parser. Written with mode 0600: it holds
// the account and, without a keyring, the sealed password.

#include <string>

namespace quorvex {

inline constexpr char kLocalSettingsName[] = "local.cfg";
inline constexpr char kConfigSection[] = "config";
// "1" when the window connects in whole-machine mode (a key of this client only).
inline constexpr char kMachineModeKey[] = "WholeMachine";
// Values are read up to 1023 characters, the limit other versions of the client read
// "local.cfg" with, so a longer value means the same thing to all of them.
inline constexpr size_t kProfileValueLimit = 1023;

// The value of `key` in `section`, or "" when the file, section or key is missing.
std::string ReadProfileValue(const std::string& path, const char* section, const char* key);
// Sets `key` in `section`, keeping the rest of the file; false when it cannot be written.
bool WriteProfileValue(const std::string& path, const char* section, const char* key, const std::string& value);

}  // namespace quorvex
