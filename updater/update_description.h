#pragma once
// "update.json": the sealed, styled JSON object that the client's update check writes into
// its folder. "downURL" is the base URL of the download area; every other member names a file
// of the client's folder (relative path, "\" or "/" separators) with its expected MD5 text.

#include <string>
#include <string_view>
#include <vector>

namespace quorvex::update {

struct UpdateEntry {
  std::string name;  // as written in the file
  std::string md5;   // empty when the member is not a string (the entry then fails)
  bool valid = false;
};

struct UpdateDescription {
  // False when the text does not open, is not one JSON object, or its "downURL" is not an
  // http or https URL: then nothing is downloaded.
  bool valid = false;
  std::string base;
  std::vector<UpdateEntry> files;  // every member but "downURL", in ascending byte order
};

// Opens `sealed` with the configured PayloadKey and reads it.
UpdateDescription ReadUpdateDescription(std::string_view sealed);

}  // namespace quorvex::update
