/*
 * Talks to the helper over a Unix stream socket, one text line per request and one per answer.
 * Connect replaces any earlier connection; Send then writes a request and reads until a whole line
 * is in pending_. A descriptor arriving beside the answer is parked in received_ until the caller
 * takes it, a later one replaces it, or Close closes it.
 */
#include "netd_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>


namespace netd {
namespace {

// Setting up runs a few programs (nft, ip); far below this.
constexpr int kAnswerTimeoutMs = 20000;

}  // namespace

bool NetdClient::Connect(const std::string& path, std::string* error) {
  Close();
  const std::string target = path.empty() ? SocketPath() : path;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The test is >= so that at least one zero byte of the cleared address stays behind the copied
  // path and ends it.
  if (target.size() >= sizeof(address.sun_path)) {
    *error = "the helper's socket path is too long";
    return false;
  }
  std::memcpy(address.sun_path, target.c_str(), target.size());
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    *error = "quorvex-netd does not answer on " + target + " (" + std::strerror(errno) +
             "); start it as root (systemctl start quorvex-netd)";
    Close();
    return false;
  }
  return true;
}

bool NetdClient::Send(const Request& request, std::string* answer, std::string* error) {
  // Held across both the send and the wait, so an answer read here belongs to this thread's
  // request and not to another's.
  std::lock_guard<std::mutex> lock(lock_);
  if (fd_ < 0) {
    *error = "not connected to quorvex-netd";
    return false;
  }
  const std::string line = FormatRequest(request) + "\n";
  // A helper that refuses this user answers at once and closes: the send may fail, the
  // answer is still there to read.
  (void)send(fd_, line.data(), line.size(), MSG_NOSIGNAL);
  for (;;) {
    // Buffered bytes are searched before the socket is read, since one receive may bring more than
    // a line: from "ok\nerr" the answer is "ok", and "err" stays for the next call.
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      *answer = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      break;
    }
    pollfd wait{fd_, POLLIN, 0};
    char buffer[512];
    if (poll(&wait, 1, kAnswerTimeoutMs) <= 0) {
      *error = "quorvex-netd did not answer";
      return false;
    }
    iovec part{buffer, sizeof(buffer)};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    const ssize_t n = recvmsg(fd_, &message, MSG_CMSG_CLOEXEC);
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); n > 0 && header; header = CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
      // A descriptor nobody took is closed before being overwritten, otherwise it would leak.
      if (received_ >= 0) close(received_);
      std::memcpy(&received_, CMSG_DATA(header), sizeof(int));
    }
    if (n <= 0) {
      *error = "quorvex-netd closed the connection";
      return false;
    }
    pending_.append(buffer, static_cast<size_t>(n));
  }
  // Only the prefix counts, so text may follow "ok". For "error busy" the six characters of "error
  // " are cut and *error becomes "quorvex-netd: busy".
  if (answer->rfind("ok", 0) == 0) return true;
  *error = answer->rfind("error ", 0) == 0 ? "quorvex-netd: " + answer->substr(6) : "quorvex-netd: " + *answer;
  return false;
}

void NetdClient::Close() {
  if (received_ >= 0) close(received_);
  received_ = -1;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  // Leftover bytes of the old connection would otherwise be read as the answer to the first
  // request on a new one.
  pending_.clear();
}

}  // namespace netd
