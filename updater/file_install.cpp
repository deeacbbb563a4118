/*
 * Copies each new file beside its target, then swaps the whole set in by rename, undoing the swaps
 * if one fails. Add runs once per file and fills items_ and made_folders_; Commit then walks
 * items_ through Replace, and a failure there sends it to RollBack. Old files stay reachable
 * through their backup names until the last swap has succeeded. The destructor cleans up whatever
 * was added but not committed.
 */
#include "file_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string_view>

#include "common/debug_output.h"
#include "common/files.h"

namespace quorvex::update {
namespace {

constexpr size_t kCopyChunkBytes = 1 << 16;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// -1 on a read error, else the bytes read (0 at the end).
ssize_t ReadSome(int fd, char* buffer, size_t size) {
  // A signal that interrupts read before any data arrives is not an error, so the call is
  // repeated.
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// An ELF object ("\177" is 0x7F) or a script.
bool LooksLikeProgram(std::string_view first_bytes) {
  return first_bytes.starts_with("\177ELF") || first_bytes.starts_with("#!");
}

}  // namespace

CInstallation::~CInstallation() {
  if (committed_) return;
  // This has to come before the folders: rmdir removes only empty ones.
  items_.clear();  // removes the files written beside the targets
  RemoveMadeFolders();
}

bool CInstallation::Add(const std::string& from, const std::string& to) {
  struct stat existing {};
  // lstat looks at the name itself, so a link whose target is missing still counts as an old file
  // to back up.
  const bool had_old = ::lstat(to.c_str(), &existing) == 0;
  if (had_old && S_ISDIR(existing.st_mode)) {
    DebugOutput("update: a folder stands where \"" + to + "\" goes\n");
    return false;
  }
  Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return false;
  const std::string folder = FolderOf(to);
  if (!folder.empty() && !CreateFolders(folder, &made_folders_)) return false;
  char buffer[kCopyChunkBytes];
  // The first chunk is read before the new file is created, because its opening bytes may decide
  // the mode.
  ssize_t got = ReadSome(in.get(), buffer, sizeof buffer);
  if (got < 0) return false;
  // A replaced file keeps the mode of what it names (a link's target).
  struct stat followed {};
  mode_t mode = LooksLikeProgram(std::string_view(buffer, static_cast<size_t>(got))) ? 0755 : 0644;
  if (::stat(to.c_str(), &followed) == 0) mode = followed.st_mode & 07777;
  auto file = std::make_unique<CReplacementFile>(to, mode);
  while (got > 0) {
    if (!file->Write(std::string_view(buffer, static_cast<size_t>(got)))) return false;
    got = ReadSome(in.get(), buffer, sizeof buffer);
  }
  if (got < 0 || !file->Finish()) return false;
  // Only finished copies are listed, so Commit never meets a partial one.
  items_.push_back(Item{std::move(file), std::string(), had_old, false});
  return true;
}

bool CInstallation::Replace(Item& item) {
  const std::string& target = item.file->Target();
  bool moved_aside = false;
  if (item.had_old) {
    item.backup = item.file->TempPath() + ".old";
    // A second name for the old file keeps the target in place until the rename replaces it;
    // a file system without hard links gets the old file moved aside instead.
    if (::link(target.c_str(), item.backup.c_str()) != 0) {
      struct stat info {};
      // errno is tested first, before lstat can change it. EEXIST means the backup name is taken,
      // and a rename would overwrite that file.
      if (errno == EEXIST || ::lstat(target.c_str(), &info) != 0 || S_ISDIR(info.st_mode) ||
          ::rename(target.c_str(), item.backup.c_str()) != 0) {
        item.backup.clear();
        return false;
      }
      moved_aside = true;
    }
  }
  if (item.file->Commit()) {
    item.replaced = true;
    return true;
  }
  // After a move aside the target name is empty and needs its file back; after a link the target
  // still stands and only the extra name goes.
  if (moved_aside) {
    ::rename(item.backup.c_str(), target.c_str());
  } else if (!item.backup.empty()) {
    ::unlink(item.backup.c_str());
  }
  item.backup.clear();
  return false;
}

bool CInstallation::Commit() {
  if (committed_) return true;
  for (Item& item : items_) {
    if (!Replace(item)) {
      DebugOutput("update: \"" + item.file->Target() + "\" could not be replaced; the update is undone\n");
      RollBack();
      return false;
    }
  }
  // From here the destructor leaves everything in place, and the old files can be dropped.
  committed_ = true;
  for (const Item& item : items_)
    if (!item.backup.empty()) ::unlink(item.backup.c_str());
  SyncFolders();
  return true;
}

void CInstallation::RollBack() {
  // Newest first: if one existing target was added twice, the second backup holds the first new
  // file, and the original must come back last.
  for (auto item = items_.rbegin(); item != items_.rend(); ++item) {
    if (!item->replaced) continue;
    const std::string& target = item->file->Target();
    const bool restored =
        item->had_old ? ::rename(item->backup.c_str(), target.c_str()) == 0 : ::unlink(target.c_str()) == 0;
    if (!restored) DebugOutput("update: \"" + target + "\" could not be put back\n");
    item->replaced = false;
  }
  SyncFolders();
  // Cleared only after SyncFolders, which reads the targets from items_.
  items_.clear();
  RemoveMadeFolders();
}

void CInstallation::RemoveMadeFolders() {
  // Innermost first; a folder that is not empty stays.
  for (auto folder = made_folders_.rbegin(); folder != made_folders_.rend(); ++folder) ::rmdir(folder->c_str());
  made_folders_.clear();
}

void CInstallation::SyncFolders() const {
  std::set<std::string> folders;
  for (const Item& item : items_) folders.insert(FolderOf(item.file->Target()));
  for (const std::string& folder : folders) SyncFolder(folder);
}

}  // namespace quorvex::update
