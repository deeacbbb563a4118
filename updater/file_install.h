#pragma once
// Installing a checked download over a file of the client's folder. The new content is
// written to a temporary file beside the target and renamed over it, so a crash, a kill or a
// full disk leaves either the old file or the new one, never a half-written program.

#include <string>

namespace quorvex::update {

// Copies `from` over `to` as above; the folder of `to` must exist. A replaced file keeps its
// permission bits; a new file is executable (0755) when its content starts like a program
// (ELF or "#!"), else 0644. On failure `to` is untouched and no temporary file is left.
bool InstallFile(const std::string& from, const std::string& to);

}  // namespace quorvex::update
