#include "netd_server.h"

#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace netd {
namespace {

// Clients beyond this wait in the listen queue; a client needs one connection.
constexpr size_t kMaxConnections = 32;

struct Connection {
  PeerIdentity peer;
  LineReader reader;
  bool identified = false;
};

// Address changes (a new Wi-Fi, a cable, a resume) arrive here; the content is not read:
// the local networks are read again from the interfaces.
int OpenAddressEvents() {
  const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd < 0) return -1;
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_IPV4_IFADDR;
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The answer is short; a client that does not read it loses it. `pass` (closed here)
// travels with it as SCM_RIGHTS.
void SendLine(int fd, const std::string& line, int pass = -1) {
  std::string text = line + "\n";
  iovec part{text.data(), text.size()};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (pass >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &pass, sizeof(int));
  }
  (void)sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (pass >= 0) close(pass);
}

}  // namespace

bool Server::Listen(const std::string& path, std::string* error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path)) {
    *error = "the socket path is too long";
    return false;
  }
  if (path == kDefaultSocketPath) mkdir("/run/quorvex", 0755);
  std::memcpy(address.sun_path, path.c_str(), path.size());
  listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_ < 0) {
    *error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  struct stat existing {};
  if (lstat(path.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode)) unlink(path.c_str());
  if (bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      chmod(path.c_str(), 0666) != 0 || listen(listen_, 16) != 0) {
    *error = "cannot listen on " + path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  return true;
}

void Server::Run(volatile int* stop) {
  const int events = OpenAddressEvents();
  std::map<int, Connection> connections;
  while (!*stop) {
    std::vector<pollfd> fds;
    fds.push_back({listen_, POLLIN, 0});
    fds.push_back({events, POLLIN, 0});
    for (const auto& [fd, connection] : connections) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 500) < 0) continue;  // EINTR: the stop flag is read again
    // POLLERR: events were lost (the socket's buffer ran over); read the networks anyway.
    if (fds[1].revents & (POLLIN | POLLERR)) {
      char drain[8192];
      while (recv(events, drain, sizeof(drain), 0) > 0) {
      }
      control_.RefreshLocalNetworks();
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      const int fd = fds[i].fd;
      Connection& connection = connections[fd];
      char buffer[512];
      const ssize_t n = recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        handler_.Closed(fd);
        close(fd);
        connections.erase(fd);
        continue;
      }
      if (n < 0) continue;
      connection.reader.Feed(buffer, static_cast<size_t>(n));
      std::string line;
      while (connection.reader.Next(&line)) {
        const std::string answer = handler_.Handle(fd, connection.peer, line);
        SendLine(fd, answer, handler_.TakeDescriptorToPass());
      }
      if (connection.reader.Overflowed()) {
        SendLine(fd, "error request too long or not text");
        handler_.Closed(fd);
        close(fd);
        connections.erase(fd);
      }
    }
    if (fds[0].revents & POLLIN) {
      const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        Connection connection;
        // Users not allowed get their answer at once and hold no place here: they cannot
        // crowd out the ones who are.
        if (!ReadPeerIdentity(fd, &connection.peer) || !handler_.Allows(connection.peer)) {
          SendLine(fd, RequestHandler::kNotAllowed);
          close(fd);
        } else if (connections.size() >= kMaxConnections) {
          SendLine(fd, "error busy");
          close(fd);
        } else {
          connections[fd] = std::move(connection);
        }
      }
    }
  }
  for (auto& [fd, connection] : connections) close(fd);
  if (events >= 0) close(events);
}

Server::~Server() {
  if (listen_ >= 0) close(listen_);
  if (!path_.empty()) unlink(path_.c_str());
}

}  // namespace netd
