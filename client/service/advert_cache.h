#pragma once
// Advertisement images of an account response, cached in "cache/" beside
// the program. Image names are confined to that folder: the part
// of `img` after its last "/" or "\" must not be empty, "." or "..".

#include <string>
#include <vector>

#include "service/service_records.h"

namespace quorvex {

// The cache file name for an image URL, or "" when the name is refused.
std::string AdvertImageName(const std::string& img);
// Fetches what is not cached yet (GET into the file, deleted again for a status outside
// 200..300) and returns the paths of the files that exist afterwards, in response order.
std::vector<std::string> CacheAdvertImages(const std::string& dir, const std::vector<CAdvertEntry>& adverts);

}  // namespace quorvex
