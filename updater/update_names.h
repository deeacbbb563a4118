#pragma once
// Where the files named in "update.json" may go. The names come from the download
// description, so they are outside input: each is confined to its root folder (the client's
// folder for installs, the staging area for downloads).

#include <string>
#include <string_view>

namespace quorvex::update {

// The name with "\" and "/" both as folder separators, written with "/", empty and "." parts
// dropped. Empty (refused) for an absolute name ("/x", "\x", "C:\x"), a name with a ".." part,
// or a name with no file part.
std::string NormaliseName(std::string_view name);

// `root` + `relative` (a normalised name) when the location, with every symbolic link on the
// way resolved, stays inside the resolved `root`; empty otherwise. `root` ends in "/".
std::string ConfinedPath(const std::string& root, const std::string& relative);

// The download location of a normalised name: `base` followed directly by the name, its bytes
// outside the URL's unreserved set (and "/") percent-encoded.
std::string DownloadUrl(const std::string& base, const std::string& relative);

// True for "http://..." and "https://..." (scheme without regard to case).
bool IsHttpUrl(std::string_view url);

// The staging area: $XDG_DATA_HOME/Quorvex/update/ (an unset or relative XDG_DATA_HOME means
// ~/.local/share), ending in "/".
std::string StagingFolder();

}  // namespace quorvex::update
