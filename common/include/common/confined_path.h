#pragma once
// Names of files inside a folder that come from outside (the release's file list, the update
// description): "\" and "/" both separate folders, and no name may lead out of its folder,
// neither by its text (absolute, "..") nor through a symbolic link on the way.

#include <string>
#include <string_view>

namespace quorvex {

// The name written with "/", empty and "." parts dropped. Empty (refused) for an absolute name
// ("/x", "\x", "C:\x", "c:x"), a name with a ".." part, or one with no file part ("", ".",
// "lib/").
std::string NormaliseRelativeName(std::string_view name);

// `root` + the normalised `name`, when the name is not refused and its location, with every
// symbolic link on the way resolved, stays inside the resolved `root`; empty otherwise. `root`
// ends in "/".
std::string ConfinedPath(const std::string& root, std::string_view name);

}  // namespace quorvex
