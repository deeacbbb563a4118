#pragma once
// Replacing a file so that a crash or a power cut leaves either the old content or the new
// one, never an empty or half-written file (a reader that finds a record it cannot parse
// drops it, and the user's settings with it). The new content goes to a temporary file beside
// the target, reaches the disk (fsync), is renamed over the target, and the rename itself
// reaches the disk with the folder (fsync of the folder).

#include <string>
#include <string_view>

namespace quorvex {

// WriteFileAtomic (files.h) in steps, for content written in pieces or a replacement that has
// to wait (the updater renames a set of files only once every one of them is on the disk).
class CReplacementFile {
 public:
  // Creates the temporary file in the folder of `target` (which must exist).
  CReplacementFile(std::string target, unsigned mode);
  // Removes the temporary file unless it was committed.
  ~CReplacementFile();
  CReplacementFile(const CReplacementFile&) = delete;
  CReplacementFile& operator=(const CReplacementFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  bool Write(std::string_view bytes);
  // Gives the content its mode, flushes it to the disk and closes it.
  bool Finish();
  // Finishes if that is still to do, renames the temporary file over the target and flushes
  // the folder. On failure the target is as it was.
  bool Commit();
  const std::string& Target() const { return target_; }
  // The temporary file's name beside the target ("" when it could not be made).
  const std::string& TempPath() const { return temp_; }

 private:
  std::string target_;
  std::string temp_;
  unsigned mode_;
  int fd_ = -1;
  bool failed_ = false;  // a write or the flush failed: the content is not whole
  bool finished_ = false;
  bool committed_ = false;
};

// Flushes a folder's entries (created, renamed or removed names) to the disk.
bool SyncFolder(const std::string& folder);

}  // namespace quorvex
