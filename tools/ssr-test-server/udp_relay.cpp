/*
 * Relays datagrams between many clients and their targets on a single thread. One poll loop
 * watches the listening socket and the upstream sockets of each known client. A client datagram is
 * decrypted, decoded and checked before its sender gets an entry in the peer table; a reply finds
 * its client through the socket it arrived on. Entries idle for too long are closed and removed at
 * the end of a loop round.
 */
#include "udp_relay.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <vector>

#include "address_header.h"
#include "crypto/cryptor.h"
#include "net_util.h"
#include "server_log.h"

using namespace ssrts;

namespace {

constexpr int kPollMs = 200;
constexpr size_t kMaxDatagram = 65536;
// Each peer can hold two sockets, so the poll list has at most 2 * 256 + 1 = 513 entries.
constexpr size_t kMaxPeers = 256;
constexpr auto kPeerIdle = std::chrono::seconds(60);

// Has no destructor, so its sockets must be closed with ClosePeer before an entry is erased. A
// descriptor of -1 means not opened yet.
struct Peer {
  sockaddr_storage client{};
  socklen_t clientLength = 0;
  int upstream4 = -1;
  int upstream6 = -1;
  Bytes userKey;
  std::chrono::steady_clock::time_point lastActive;
};

// The raw address bytes include the port, so two sockets on one client host are two peers.
std::string AddressKey(const sockaddr_storage& address, socklen_t length) {
  return std::string(reinterpret_cast<const char*>(&address), length);
}

// Opens the socket for a family on first use and keeps it in the peer. After a failure the field
// stays -1, so the next datagram tries again.
int UpstreamSocket(Peer& peer, int family) {
  int& fd = family == AF_INET6 ? peer.upstream6 : peer.upstream4;
  if (fd < 0) fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  return fd;
}

void ClosePeer(Peer& peer) {
  if (peer.upstream4 >= 0) close(peer.upstream4);
  if (peer.upstream6 >= 0) close(peer.upstream6);
}

class UdpRelay {
 public:
  UdpRelay(int fd, const ServerSettings& settings) : fd_(fd), settings_(settings) {}

  bool Init() {
    in_ = CreateCryptor(settings_.method, settings_.password);
    out_ = CreateCryptor(settings_.method, settings_.password);
    if (!in_ || !out_) {
      LogLine("udp: unknown cipher method \"" + settings_.method + "\"");
      return false;
    }
    // Datagrams share no connection-wide IV, so the protocol gets only the key.
    CipherView view{in_->Key(), in_->KeyLength(), nullptr, 0};
    protocol_ = CreateServerProtocol(settings_, view);
    if (!protocol_) {
      LogLine("udp: unknown protocol \"" + settings_.protocol + "\"");
      return false;
    }
    return true;
  }

  void Run() {
    Bytes buffer(kMaxDatagram);
    while (!gStopRequested) {
      std::vector<pollfd> fds{{fd_, POLLIN, 0}};
      // Runs parallel to fds: the null entry at index 0 marks the listening socket, the others
      // name the peer that owns the descriptor. FromClient may add peers during the round without
      // harm to these pointers, because std::map does not move its elements; erasing is left to
      // Expire, after the loop.
      std::vector<Peer*> owners{nullptr};
      for (auto& [key, peer] : peers_) {
        for (int fd : {peer.upstream4, peer.upstream6}) {
          if (fd < 0) continue;
          fds.push_back({fd, POLLIN, 0});
          owners.push_back(&peer);
        }
      }
      int ready = poll(fds.data(), fds.size(), kPollMs);
      if (ready < 0 && errno != EINTR) break;
      // An interrupted poll gives -1, which skips the sockets for this round but still lets Expire
      // run.
      for (size_t i = 0; ready > 0 && i < fds.size(); ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        if (owners[i] == nullptr) {
          FromClient(buffer);
        } else {
          FromTarget(*owners[i], fds[i].fd, buffer);
        }
      }
      Expire();
    }
    for (auto& [key, peer] : peers_) ClosePeer(peer);
  }

 private:
  void FromClient(Bytes& buffer) {
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    ssize_t n = recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n <= 0) return;
    // Each datagram has to decrypt on its own, since others may be lost or arrive out of order.
    in_->ResetIV();
    Bytes plain(static_cast<size_t>(n) + 16);
    int plainLength = 0;
    in_->Decrypt(buffer.data(), static_cast<int>(n), plain.data(), &plainLength);
    if (plainLength <= 0) {
      LogLine("udp: dropped datagram of " + std::to_string(n) + " bytes: shorter than the IV");
      return;
    }
    plain.resize(static_cast<size_t>(plainLength));
    Bytes userKey;
    std::string why;
    if (!protocol_->UdpDecode(plain, userKey, why)) {
      LogLine("udp: dropped datagram: protocol " + settings_.protocol + ": " + why);
      return;
    }
    TargetAddress target;
    int headerLength = ParseAddressHeader(plain.data(), plain.size(), target, why);
    if (headerLength <= 0) {
      LogLine("udp: dropped datagram: " + (headerLength == 0 ? std::string("address header incomplete") : why));
      return;
    }
    // Reached only once decoding and the header check have succeeded, so a rejected datagram
    // neither takes a place in the table nor keeps a peer alive.
    std::string key = AddressKey(from, fromLength);
    auto it = peers_.find(key);
    if (it == peers_.end()) {
      // The limit applies to new clients only; known ones are still served when the table is full.
      if (peers_.size() >= kMaxPeers) {
        LogLine("udp: dropped datagram: too many peers");
        return;
      }
      it = peers_.emplace(key, Peer{}).first;
      it->second.client = from;
      it->second.clientLength = fromLength;
    }
    Peer& peer = it->second;
    // Replaced by every accepted datagram, so replies are framed with the key of the client's
    // latest one.
    peer.userKey = userKey;
    peer.lastActive = std::chrono::steady_clock::now();

    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(target.host.c_str(), std::to_string(target.port).c_str(), &hints, &list) != 0 || !list) {
      LogLine("udp: dropped datagram: cannot resolve " + target.host);
      return;
    }
    // Only the first resolved address is used, and its family selects the socket. The list must
    // stay allocated until sendto has read the address from it.
    int upstream = UpstreamSocket(peer, list->ai_family);
    if (upstream >= 0) {
      sendto(upstream, plain.data() + headerLength, plain.size() - static_cast<size_t>(headerLength), 0, list->ai_addr,
             list->ai_addrlen);
    }
    freeaddrinfo(list);
  }

  void FromTarget(Peer& peer, int fd, Bytes& buffer) {
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    ssize_t n = recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    // An empty datagram is a valid reply here and goes back as an address header alone, whereas
    // FromClient drops one.
    if (n < 0) return;
    peer.lastActive = std::chrono::steady_clock::now();
    // Names the address the reply really came from, which may differ from the one the client wrote
    // to because the upstream socket is not connected.
    Bytes reply = BuildAddressHeader(reinterpret_cast<sockaddr*>(&from));
    Append(reply, buffer.data(), static_cast<size_t>(n));
    protocol_->UdpEncode(reply, peer.userKey);
    out_->ResetIV();
    Bytes wire(reply.size() + 32);
    int wireLength = 0;
    out_->Encrypt(reply.data(), static_cast<int>(reply.size()), wire.data(), &wireLength);
    sendto(fd_, wire.data(), static_cast<size_t>(wireLength), 0, reinterpret_cast<sockaddr*>(&peer.client),
           peer.clientLength);
  }

  void Expire() {
    auto now = std::chrono::steady_clock::now();
    for (auto it = peers_.begin(); it != peers_.end();) {
      if (now - it->second.lastActive > kPeerIdle) {
        ClosePeer(it->second);
        // erase returns the next entry, so the iterator is advanced only in the other branch.
        it = peers_.erase(it);
      } else {
        ++it;
      }
    }
  }

  int fd_;
  const ServerSettings& settings_;
  std::unique_ptr<CCryptor> in_, out_;
  std::unique_ptr<ServerProtocol> protocol_;
  std::map<std::string, Peer> peers_;
};

}  // namespace

void RunUdpRelay(int fd, const ServerSettings& settings) {
  UdpRelay relay(fd, settings);
  // If Init fails it has logged the reason, and the function returns without serving.
  if (relay.Init()) relay.Run();
}
