#pragma once
// Where the files named in "update.json" come from and where they wait. The names are outside
// input: ConfinedPath (common/confined_path.h) keeps each inside its folder (the client's
// folder for installs, the staging area for downloads).

#include <string>
#include <string_view>

namespace quorvex::update {

// The download location of a normalised name (NormaliseRelativeName): `base` followed
// directly by the name, its bytes outside the URL's unreserved set (and "/") percent-encoded.
std::string DownloadUrl(const std::string& base, const std::string& relative);

// True for "http://..." and "https://..." (scheme without regard to case).
bool IsHttpUrl(std::string_view url);

// The staging area: $XDG_DATA_HOME/Quorvex/update/ (an unset or relative XDG_DATA_HOME means
// ~/.local/share), ending in "/".
std::string StagingFolder();

}  // namespace quorvex::update
