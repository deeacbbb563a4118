#include "file_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool CopyContent(int in, int out, bool& looks_like_program) {
  char buffer[kCopyChunkBytes];
  bool first = true;
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    if (first) {
      looks_like_program = (got >= 4 && std::memcmp(buffer,
                                                    "\x7f"
                                                    "ELF",
                                                    4) == 0) ||
                           (got >= 2 && std::memcmp(buffer, "#!", 2) == 0);
      first = false;
    }
    if (!WriteAll(out, buffer, static_cast<size_t>(got))) return false;
  }
}

}  // namespace

bool InstallFile(const std::string& from, const std::string& to) {
  Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return false;
  const std::string folder = FolderOf(to);
  std::string temp = folder + "." + to.substr(folder.size()) + ".XXXXXX";
  Descriptor out(::mkostemp(temp.data(), O_CLOEXEC));
  if (out.get() < 0) return false;
  bool looks_like_program = false;
  bool ok = CopyContent(in.get(), out.get(), looks_like_program);
  struct stat existing {};
  mode_t mode = looks_like_program ? 0755 : 0644;
  if (::stat(to.c_str(), &existing) == 0) mode = existing.st_mode & 07777;
  ok = ok && ::fchmod(out.get(), mode) == 0;
  ok = ok && ::fsync(out.get()) == 0;
  ok = out.Close() && ok;
  ok = ok && ::rename(temp.c_str(), to.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return true;
}

}  // namespace quorvex::update
