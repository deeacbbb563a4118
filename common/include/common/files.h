#pragma once
// File and folder helpers. Failures are reported by an empty text or a false
// (or 0 / -1) result; none throws.

#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// The whole file, zero bytes included; false (and nothing) when it cannot be read.
bool ReadFileBytes(const std::string& path, std::string& bytes);
// The whole file up to its first zero byte; empty (and a diagnostic) when it cannot be read.
std::string ReadFileText(const std::string& path);
// Writes the file in place with `bytes` (WriteFileAtomic replaces a record that must survive a
// power cut): -1 for an empty text or path, 0 when the file cannot be
// opened, 1 on success. `mode` is the permission of a newly created file.
int WriteFileText(const std::string& path, std::string_view bytes, unsigned mode = 0644);
// Replaces `path` with `bytes` (an empty text gives an empty file) so that a crash or a power
// cut leaves the old content or the new one, never an empty or half-written file (see
// atomic_file.h). The file gets exactly `mode`, whatever the umask or the old file's mode.
// False when any step fails; `path` is then as it was and no temporary file is left.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode);
// Creates the folder and every missing parent; true when it exists afterwards. With `made`,
// appends each folder this call created, outermost first.
bool CreateFolders(const std::string& path, std::vector<std::string>* made = nullptr);
bool FileExists(const std::string& path);  // a regular file (or anything but a folder)
bool FolderExists(const std::string& path);
bool PathExists(const std::string& path);
bool DeleteFileAt(const std::string& path);  // true when no file is left there
// Copies `from` over `to`; true on success.
bool CopyFileOver(const std::string& from, const std::string& to);
// The folder part of a path including its trailing "/", or "" when it has none.
std::string FolderOf(const std::string& path);
// The folder of the running program (/proc/self/exe) with a trailing "/".
std::string ExecutableDir();

}  // namespace quorvex
