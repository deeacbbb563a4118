#pragma once
// A client-side ShadowsocksR pipeline for the plug-in loopback tests: the calling order
// of the TCP relay over one socket, without the SOCKS side, driven by a poll
// loop with a non-blocking send queue so that large transfers both ways cannot stall.
// Also starts ssr-test-server (built beside the test binary) on a free port.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/engine_alloc.h"
#include "crypto/cryptor.h"
#include "plugins/obfs.h"
#include "plugins/plugin_shared.h"
#include "support/child_process.h"
#include "support/loopback.h"

namespace plugin_test {

struct TunnelSettings {
  std::string method = "aes-256-cfb";
  std::string password = "test-password";
  std::string protocol = "origin";
  std::string protocolParam;
  std::string obfs = "plain";
  std::string obfsParam;
};

inline std::string ExecutableDirectory() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "./";
  std::string text(path, static_cast<size_t>(n));
  return text.substr(0, text.rfind('/') + 1);
}

// ssr-test-server on a free loopback port, stderr to a log file kept for failures.
class SsrTestServer {
 public:
  bool Start(const TunnelSettings& s, bool udp = false, const std::vector<std::string>& extraOptions = {}) {
    char passwordPath[] = "/tmp/ssr-test-password-XXXXXX";
    int fd = mkstemp(passwordPath);
    if (fd < 0) return false;
    passwordFile_ = passwordPath;
    if (write(fd, s.password.data(), s.password.size()) != static_cast<ssize_t>(s.password.size())) return false;
    close(fd);
    logPath_ = passwordFile_ + ".log";
    std::vector<std::string> argv = {ExecutableDirectory() + "ssr-test-server",
                                     "--listen",
                                     "127.0.0.1",
                                     "--port",
                                     "0",
                                     "--method",
                                     s.method,
                                     "--password-file",
                                     passwordFile_,
                                     "--protocol",
                                     s.protocol,
                                     "--protocol-param",
                                     s.protocolParam,
                                     "--obfs",
                                     s.obfs,
                                     "--obfs-param",
                                     s.obfsParam};
    if (udp) argv.push_back("--udp");
    argv.insert(argv.end(), extraOptions.begin(), extraOptions.end());
    if (!process_.Start(argv, logPath_)) return false;
    std::string line = process_.WaitForLine("listening on ", std::chrono::seconds(10));
    if (line.empty()) return false;
    port_ = static_cast<uint16_t>(std::stoul(line.substr(13)));
    return true;
  }
  uint16_t Port() const { return port_; }
  // What the server logged (its refusals name the failed check).
  std::string Log() const {
    std::string text;
    if (FILE* f = fopen(logPath_.c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
      fclose(f);
    }
    return text;
  }
  ~SsrTestServer() {
    process_.Stop(SIGTERM);
    if (!passwordFile_.empty()) unlink(passwordFile_.c_str());
    if (!logPath_.empty()) unlink(logPath_.c_str());
  }

 private:
  ChildProcess process_;
  uint16_t port_ = 0;
  std::string passwordFile_;
  std::string logPath_;
};

// The client side of one connection: cipher, protocol and obfuscation plug-ins set up as
// the relay does, the send path and the receive step.
class ClientPipeline {
 public:
  static constexpr int kBufferSize = 65507;

  explicit ClientPipeline(const TunnelSettings& s, const std::string& host = "127.0.0.1", uint16_t port = 0) {
    cryptor_ = CreateCryptor(s.method, s.password);
    protocol_ = CreatePlugin(s.protocol, s.protocolParam);
    obfs_ = CreatePlugin(s.obfs, s.obfsParam);
    if (!cryptor_ || !protocol_ || !obfs_) return;
    PluginServerInfo info;
    info.host = host;
    info.port = port;
    info.parameter = s.obfsParam;
    std::memcpy(info.iv, cryptor_->EncryptionIV(), static_cast<size_t>(cryptor_->IVLength()));
    info.ivLength = cryptor_->IVLength();
    std::memcpy(info.key, cryptor_->Key(), static_cast<size_t>(cryptor_->KeyLength()));
    info.keyLength = cryptor_->KeyLength();
    info.tcpMss = 1452;
    info.headLength = 30;
    info.bufferSize = kBufferSize;
    info.overhead = 0;
    info.sharedData = obfs_->GetSharedData();
    obfs_->SetServerInfo(info);
    info.sharedData = protocol_->GetSharedData();
    info.overhead = static_cast<uint16_t>(obfs_->Overhead() + protocol_->Overhead());
    protocol_->SetServerInfo(info);
  }
  ~ClientPipeline() {
    if (fd_ >= 0) close(fd_);
  }
  bool Valid() const { return cryptor_ && protocol_ && obfs_; }
  CObfs& Protocol() { return *protocol_; }

  bool Connect(uint16_t port) {
    fd_ = ConnectLoopback(port);
    return fd_ >= 0;
  }

  // The address header of an IPv4 target, sent first as the relay does.
  void SendRequest(uint16_t targetPort) {
    uint8_t header[7] = {1, 127, 0, 0, 1, static_cast<uint8_t>(targetPort >> 8), static_cast<uint8_t>(targetPort)};
    protocol_->SetHeadLength(HeadSize(header, 7));
    obfs_->SetHeadLength(HeadSize(header, 7));
    SendData(header, 7);
  }

  // The send path: ClientPreEncrypt → Encrypt (skipped for length 0) → ClientEncode; the
  // wire bytes join the send queue.
  void SendData(const uint8_t* data, int length) {
    auto* plain = static_cast<uint8_t*>(EngineAlloc(length > 0 ? length : 1));
    if (length > 0) std::memcpy(plain, data, static_cast<size_t>(length));
    int plainLength = 0;
    protocol_->ClientPreEncrypt(&plain, length, &plainLength);
    int capacity = plainLength + 100;
    auto* wire = static_cast<uint8_t*>(EngineAlloc(capacity));
    int wireLength = plainLength;
    if (plainLength >= 1) cryptor_->Encrypt(plain, plainLength, wire, &wireLength);
    EngineFree(plain);
    int encoded = 0;
    obfs_->ClientEncode(&wire, wireLength, capacity, &encoded);
    if (encoded > 0) queue_.insert(queue_.end(), wire, wire + encoded);
    wireBytesSent_ += encoded > 0 ? encoded : 0;
    EngineFree(wire);
  }

  // Sends `payload` in chunks while receiving, until `expected` bytes have arrived (or
  // the server closed, or nothing moved for `idleMs`). Returns the bytes received.
  std::string Exchange(const std::string& payload, size_t expected, int idleMs = 10000, size_t chunk = 16384) {
    std::string received;
    size_t sent = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    while (received.size() < expected || sent < payload.size() || !queue_.empty()) {
      if (queue_.size() < 65536 && sent < payload.size()) {
        size_t n = std::min(chunk, payload.size() - sent);
        SendData(reinterpret_cast<const uint8_t*>(payload.data()) + sent, static_cast<int>(n));
        sent += n;
      }
      pollfd p{fd_, static_cast<short>(POLLIN | (queue_.empty() ? 0 : POLLOUT)), 0};
      if (poll(&p, 1, 100) < 0) break;
      bool moved = false;
      if (p.revents & POLLOUT) {
        ssize_t n = send(fd_, queue_.data(), queue_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
          queue_.erase(queue_.begin(), queue_.begin() + n);
          moved = true;
        }
      }
      if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
        int step = ReceiveStep(received);
        if (step < 0) {
          closed_ = true;
          break;
        }
        moved = true;
      }
      auto now = std::chrono::steady_clock::now();
      if (moved) lastProgress = now;
      if (now - lastProgress > std::chrono::milliseconds(idleMs)) break;
    }
    return received;
  }
  bool ServerClosed() const { return closed_; }
  // Sends the queued wire bytes with byte `index` of them flipped (a tamper test).
  void FlipQueuedByte(size_t index) {
    if (index < queue_.size()) queue_[index] ^= 0x01;
  }
  size_t QueuedBytes() const { return queue_.size(); }
  // Waits until the server closes the connection; true if it did within `timeoutMs`.
  bool WaitForServerClose(int timeoutMs) {
    std::string ignored;
    Exchange("", 1, timeoutMs);
    return closed_;
  }
  int PostDecryptFailures() const { return postDecryptFailures_; }
  long WireBytesSent() const { return wireBytesSent_; }

 private:
  // The receive step: ClientDecode (send-back → empty send) → Decrypt → ClientPostDecrypt.
  // -1 when the socket closed.
  int ReceiveStep(std::string& received) {
    auto* work = static_cast<uint8_t*>(EngineAlloc(kBufferSize));
    ssize_t n = recv(fd_, work, kBufferSize, 0);
    if (n <= 0) {
      EngineFree(work);
      return -1;
    }
    int decoded = 0, sendBack = 0;
    Received step = obfs_->ClientDecode(&work, static_cast<int>(n), kBufferSize, &decoded, &sendBack);
    if (sendBack) SendData(nullptr, 0);
    if (step != Received::kData) {
      EngineFree(work);
      return 0;
    }
    auto* plain = static_cast<uint8_t*>(EngineAlloc(decoded > kBufferSize ? decoded : kBufferSize));
    int plainLength = 0;
    cryptor_->Decrypt(work, decoded, plain, &plainLength);
    EngineFree(work);
    int delivered = 0;
    if (plainLength > 0 && protocol_->ClientPostDecrypt(&plain, plainLength, &delivered) != Received::kFail) {
      received.append(reinterpret_cast<char*>(plain), static_cast<size_t>(delivered));
    } else if (plainLength > 0) {
      ++postDecryptFailures_;
    }
    EngineFree(plain);
    return delivered;
  }

  std::unique_ptr<CCryptor> cryptor_;
  std::unique_ptr<CObfs> protocol_;
  std::unique_ptr<CObfs> obfs_;
  int fd_ = -1;
  std::vector<uint8_t> queue_;
  bool closed_ = false;
  int postDecryptFailures_ = 0;
  long wireBytesSent_ = 0;
};

// The UDP path on the client side: ClientUdpPreEncrypt → ResetIV → Encrypt
// out, ResetIV → Decrypt → ClientUdpPostDecrypt in.
class UdpClientPipeline {
 public:
  explicit UdpClientPipeline(const TunnelSettings& s) {
    cryptor_ = CreateCryptor(s.method, s.password);
    protocol_ = CreatePlugin(s.protocol, s.protocolParam);
    if (!cryptor_ || !protocol_) return;
    PluginServerInfo info;
    info.host = "127.0.0.1";
    std::memcpy(info.iv, cryptor_->EncryptionIV(), static_cast<size_t>(cryptor_->IVLength()));
    info.ivLength = cryptor_->IVLength();
    std::memcpy(info.key, cryptor_->Key(), static_cast<size_t>(cryptor_->KeyLength()));
    info.keyLength = cryptor_->KeyLength();
    info.headLength = 30;
    info.bufferSize = 65507;
    info.sharedData = protocol_->GetSharedData();
    info.overhead = static_cast<uint16_t>(protocol_->Overhead());
    protocol_->SetServerInfo(info);
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  }
  ~UdpClientPipeline() {
    if (fd_ >= 0) close(fd_);
  }

  // Sends `payload` to 127.0.0.1:targetPort through the server; returns the reply payload
  // (empty when nothing valid came back within the time-out).
  std::string RoundTrip(uint16_t serverPort, uint16_t targetPort, const std::string& payload, int timeoutMs = 3000) {
    std::vector<uint8_t> packet = {
        1, 127, 0, 0, 1, static_cast<uint8_t>(targetPort >> 8), static_cast<uint8_t>(targetPort)};
    packet.insert(packet.end(), payload.begin(), payload.end());
    auto* plain = static_cast<uint8_t*>(EngineAlloc(packet.size()));
    std::memcpy(plain, packet.data(), packet.size());
    int plainLength = 0;
    protocol_->ClientUdpPreEncrypt(&plain, static_cast<int>(packet.size()), &plainLength);
    cryptor_->ResetIV();
    std::vector<uint8_t> wire(static_cast<size_t>(plainLength) + 100);
    int wireLength = 0;
    cryptor_->Encrypt(plain, plainLength, wire.data(), &wireLength);
    EngineFree(plain);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(serverPort);
    sendto(fd_, wire.data(), static_cast<size_t>(wireLength), 0, reinterpret_cast<sockaddr*>(&server), sizeof server);

    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return "";
    std::vector<uint8_t> reply(65536);
    ssize_t n = recv(fd_, reply.data(), reply.size(), 0);
    if (n <= 0) return "";
    cryptor_->ResetIV();
    auto* decrypted = static_cast<uint8_t*>(EngineAlloc(65507));
    int decryptedLength = 0;
    cryptor_->Decrypt(reply.data(), static_cast<int>(n), decrypted, &decryptedLength);
    int outLength = 0;
    std::string result;
    if (protocol_->ClientUdpPostDecrypt(&decrypted, decryptedLength, &outLength) == Received::kData && outLength >= 7) {
      // The reply's address header names the echo server; the payload follows.
      result.assign(reinterpret_cast<char*>(decrypted) + 7, static_cast<size_t>(outLength - 7));
    }
    EngineFree(decrypted);
    return result;
  }

 private:
  std::unique_ptr<CCryptor> cryptor_;
  std::unique_ptr<CObfs> protocol_;
  int fd_ = -1;
};

}  // namespace plugin_test
