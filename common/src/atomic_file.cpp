#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/files.h"
#include "write_all.h"

namespace quorvex {

CReplacementFile::CReplacementFile(std::string target, unsigned mode) : target_(std::move(target)), mode_(mode) {
  const std::string folder = FolderOf(target_);
  // Hidden, and unique among concurrent writers of the same file.
  temp_ = folder + "." + target_.substr(folder.size()) + ".XXXXXX";
  fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) temp_.clear();
}

CReplacementFile::~CReplacementFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

bool CReplacementFile::Write(std::string_view bytes) {
  if (fd_ < 0 || finished_) return false;
  if (!detail::WriteAll(fd_, bytes)) failed_ = true;
  return !failed_;
}

bool CReplacementFile::Finish() {
  if (finished_) return !failed_;
  if (fd_ < 0) return false;
  finished_ = true;
  // mkostemp made the file 0600; fchmod is not narrowed by the umask.
  if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0 || ::fsync(fd_) != 0) failed_ = true;
  if (::close(fd_) != 0) failed_ = true;
  fd_ = -1;
  return !failed_;
}

bool CReplacementFile::Commit() {
  if (committed_) return true;
  if (!Finish() || ::rename(temp_.c_str(), target_.c_str()) != 0) return false;
  committed_ = true;
  // The new name has to reach the disk too, or a power cut could still bring back the old one
  // (or, for a new file, none).
  SyncFolder(FolderOf(target_));
  return true;
}

bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode) {
  if (path.empty()) return false;
  CReplacementFile file(path, mode);
  return file.Write(bytes) && file.Commit();
}

}  // namespace quorvex
