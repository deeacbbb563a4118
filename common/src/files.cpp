/*
 * Wraps POSIX and stdio calls so that failures come back as return values. Both readers go through
 * ReadWhole, whose three outcomes let ReadFileText log a failed open and a failed read
 * differently, while ReadFileBytes folds them into false. The writers truncate the target in place
 * and leave the byte loop to WriteAll.
 */
#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "common/debug_output.h"
#include "write_all.h"

namespace quorvex {
namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;
using detail::WriteAll;

enum class ReadOutcome { kRead, kNotOpened, kFailed };

ReadOutcome ReadWhole(const std::string& path, std::string& bytes) {
  bytes.clear();
  File file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return ReadOutcome::kNotOpened;
  char chunk[4096];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.append(chunk, got);
  // fread returns 0 both at the end of the file and on an error, so ferror has to decide; the part
  // already read is dropped rather than passed off as the whole file.
  if (std::ferror(file.get())) {
    bytes.clear();
    return ReadOutcome::kFailed;
  }
  return ReadOutcome::kRead;
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::string& bytes) { return ReadWhole(path, bytes) == ReadOutcome::kRead; }

std::string ReadFileText(const std::string& path) {
  std::string text;
  switch (ReadWhole(path, text)) {
    case ReadOutcome::kNotOpened:
      DebugOutput("文件打开失败\n");
      return {};
    case ReadOutcome::kFailed:
      DebugOutput("文件读写异常\n");
      return {};
    case ReadOutcome::kRead:
      break;
  }
  // "ab", a zero byte and "cd" give "ab"; ReadFileBytes is the one to use for binary content.
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

int WriteFileText(const std::string& path, std::string_view bytes, unsigned mode) {
  if (bytes.empty() || path.empty()) return -1;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return 0;
  const bool written = WriteAll(fd, bytes);
  // close comes first in the condition, so the descriptor is released even when the write failed.
  return ::close(fd) == 0 && written ? 1 : 0;
}

bool CreateFolders(const std::string& path, std::vector<std::string>* made) {
  if (path.empty()) return false;
  std::string partial;
  size_t start = 0;
  // Makes one prefix per round: "/a/b" gives "" (skipped), "/a" and then "/a/b". A trailing slash
  // only repeats the last folder, which ends in EEXIST.
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    partial = path.substr(0, slash == std::string::npos ? path.size() : slash);
    if (!partial.empty()) {
      if (::mkdir(partial.c_str(), 0755) == 0) {
        if (made != nullptr) made->push_back(partial);
      } else if (errno != EEXIST) {
        return false;
      }
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // EEXIST is also what mkdir reports for a plain file of that name, so the final check decides
  // whether the path really is a folder.
  return FolderExists(path);
}

bool PathExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool DeleteFileAt(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

bool CopyFileOver(const std::string& from, const std::string& to) {
  std::string bytes;
  if (!ReadFileBytes(from, bytes)) return false;
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes);
  return ::close(fd) == 0 && written;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // "/a/b" gives "/a/", and a bare "b" gives "".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExecutableDir() {
  char buffer[4096];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return "./";
  // readlink adds no terminating zero, so the text is built from the returned length.
  return FolderOf(std::string(buffer, static_cast<size_t>(length)));
}

}  // namespace quorvex
