#include "tcp_session.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "address_header.h"
#include "crypto/cryptor.h"
#include "net_util.h"
#include "server_log.h"

using namespace ssrts;

namespace {

// Both loops wake at this interval to look at the stop flags, so it bounds how long an idle
// connection takes to notice them.
constexpr int kPollMs = 200;
constexpr size_t kReadSize = 65536;
constexpr size_t kMaxPendingHeader = 1024;  // an address header is at most 259 bytes
constexpr int kConnectTimeoutMs = 10000;

class Session {
 public:
  Session(unsigned id, int clientFd, const SessionConfig& config) : id_(id), clientFd_(clientFd), config_(config) {}

  ~Session() {
    // The join has to come first: the writing thread uses both descriptors and the codecs until it
    // returns.
    if (writer_.joinable()) writer_.join();
    if (targetFd_ >= 0) close(targetFd_);
    close(clientFd_);
  }

  void Run() {
    const ServerSettings& s = config_.settings;
    cryptor_ = CreateCryptor(s.method, s.password);
    if (!cryptor_) return Fail("unknown cipher method \"" + s.method + "\"");
    CipherView view{cryptor_->Key(), cryptor_->KeyLength(), cryptor_->DecryptionIV(), cryptor_->IVLength()};
    obfs_ = CreateServerObfs(s, config_.listenHost, config_.listenPort, view);
    protocol_ = CreateServerProtocol(s, view);
    if (!obfs_) return Fail("unknown obfs \"" + s.obfs + "\"");
    if (!protocol_) return Fail("unknown protocol \"" + s.protocol + "\"");
    ReadClient();
    // Closes only the sending half, so the target sees the end of the request and can still
    // answer. stop_ then lets the writing thread leave once the target falls silent.
    if (targetFd_ >= 0) shutdown(targetFd_, SHUT_WR);
    stop_ = true;
  }

 private:
  void Fail(const std::string& why) { LogConn(id_, "refused: " + why); }

  void ReadClient() {
    Bytes buffer(kReadSize);
    while (!gStopRequested && !stop_) {
      int ready = WaitReadable(clientFd_, kPollMs);
      if (ready < 0) return;
      if (ready == 0) continue;
      ssize_t n = recv(clientFd_, buffer.data(), buffer.size(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // client closed
      if (!HandleClientBytes(buffer.data(), static_cast<size_t>(n))) return;
    }
  }

  // Runs on the reading thread for each chunk received. Any stage may hold back incomplete input
  // and yield nothing, which returns true to wait for more; false ends the connection.
  bool HandleClientBytes(const uint8_t* data, size_t length) {
    Bytes cipherText, reply;
    std::string why;
    if (!obfs_->Decode(data, length, cipherText, reply, why)) {
      Fail("obfs " + config_.settings.obfs + ": " + why);
      return false;
    }
    if (!reply.empty()) {
      // Handshake replies and relayed data go out from different threads; the lock keeps each
      // buffer in one piece on the wire.
      std::lock_guard<std::mutex> hold(clientWriteLock_);
      if (!SendAll(clientFd_, reply.data(), reply.size())) return false;
    }
    if (cipherText.empty()) return true;
    Bytes plain(cipherText.size() + 16);
    int plainLength = 0;
    cryptor_->Decrypt(cipherText.data(), static_cast<int>(cipherText.size()), plain.data(), &plainLength);
    if (plainLength <= 0) return true;
    Bytes payload;
    if (!protocol_->Decode(plain.data(), static_cast<size_t>(plainLength), payload, why)) {
      Fail("protocol " + config_.settings.protocol + ": " + why);
      return false;
    }
    if (payload.empty()) return true;
    if (targetFd_ >= 0) return SendAll(targetFd_, payload.data(), payload.size());
    // The header may be spread over several chunks, so payload collects here until the parser
    // returns its length. 0 means incomplete and a negative value means invalid.
    Append(pendingHeader_, payload);
    TargetAddress target;
    int headerLength = ParseAddressHeader(pendingHeader_.data(), pendingHeader_.size(), target, why);
    if (headerLength < 0) {
      Fail(why);
      return false;
    }
    if (headerLength == 0) {
      if (pendingHeader_.size() > kMaxPendingHeader) {
        Fail("address header incomplete after " + std::to_string(pendingHeader_.size()) + " bytes");
        return false;
      }
      return true;
    }
    targetFd_ = ConnectTcp(target.host, target.port, kConnectTimeoutMs, why);
    if (targetFd_ < 0) {
      Fail("target " + why);
      return false;
    }
    LogConn(id_, "relaying to " + target.host + ":" + std::to_string(target.port));
    // Started only after targetFd_ is set, since the thread reads it without a lock.
    writer_ = std::thread([this] { WriteClient(); });
    // What follows the header is already data for the target: with 107 bytes collected and a
    // 7-byte header, 100 are sent on now.
    Consume(pendingHeader_, static_cast<size_t>(headerLength));
    bool ok = pendingHeader_.empty() || SendAll(targetFd_, pendingHeader_.data(), pendingHeader_.size());
    pendingHeader_.clear();
    return ok;
  }

  // Target → client: protocol framing, encryption, obfuscation.
  void WriteClient() {
    Bytes buffer(kReadSize);
    while (!gStopRequested) {
      int ready = WaitReadable(targetFd_, kPollMs);
      if (ready < 0) break;
      if (ready == 0) {
        // Looked at only after a poll interval without data, so replies still arriving after the
        // client has finished are passed on.
        if (stop_) break;
        continue;
      }
      ssize_t n = recv(targetFd_, buffer.data(), buffer.size(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // target closed
      Bytes framed;
      protocol_->Encode(buffer.data(), static_cast<size_t>(n), framed);
      Bytes cipherText(framed.size() + 32);
      int cipherLength = 0;
      cryptor_->Encrypt(framed.data(), static_cast<int>(framed.size()), cipherText.data(), &cipherLength);
      Bytes wire;
      obfs_->Encode(cipherText.data(), static_cast<size_t>(cipherLength), wire);
      // The counter is already 1 at the first comparison, so a setting of 0 leaves the replies
      // alone. With 3, the third write has one bit flipped, at index 50 if it is 101 bytes long.
      if (++writes_ == config_.tamperReply && !wire.empty()) {
        wire[wire.size() / 2] ^= 0x01;
        LogConn(id_, "tampered with reply write " + std::to_string(writes_));
      }
      std::lock_guard<std::mutex> hold(clientWriteLock_);
      if (!SendAll(clientFd_, wire.data(), wire.size())) break;
    }
    // Everything read from the target has been sent; let the client see the end.
    shutdown(clientFd_, SHUT_WR);
  }

  unsigned id_;
  int clientFd_;
  int targetFd_ = -1;
  // Kept by reference, so the caller's config must outlive the session.
  const SessionConfig& config_;
  // Declared before obfs_ and protocol_ and so destroyed after them, as both were given its key
  // through the CipherView.
  std::unique_ptr<CCryptor> cryptor_;
  std::unique_ptr<ServerObfs> obfs_;
  std::unique_ptr<ServerProtocol> protocol_;
  Bytes pendingHeader_;
  std::thread writer_;
  unsigned writes_ = 0;  // writes of relayed data to the client (writing thread only)
  std::mutex clientWriteLock_;
  std::atomic<bool> stop_{false};
};

}  // namespace

void RunTcpSession(unsigned id, int clientFd, const SessionConfig& config) {
  Session session(id, clientFd, config);
  session.Run();
}
