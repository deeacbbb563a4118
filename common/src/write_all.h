#pragma once
// Writing a whole buffer to a descriptor: write() may take less than asked, and a signal may
// interrupt it before anything is written.

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace quorvex::detail {

inline bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace quorvex::detail
