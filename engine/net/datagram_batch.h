#pragma once
// DatagramBatch: datagrams received or sent with one system call (recvmmsg/sendmmsg). A
// relay takes every datagram that has queued on a socket at once, and sends what it made
// of them at once, instead of a poll, a receive and a send for each.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>

class DatagramBatch {
 public:
  static constexpr int kCapacity = 8;

  // Each of the kCapacity slots holds one datagram of up to `slotBytes` bytes. The memory
  // is reserved, not touched: slots that no datagram reaches cost nothing resident.
  explicit DatagramBatch(int slotBytes);
  bool Valid() const { return bytes_ != nullptr; }

  uint8_t* Slot(int i) { return bytes_.get() + static_cast<size_t>(i) * static_cast<size_t>(slotBytes_); }
  int SlotBytes() const { return slotBytes_; }
  int Length(int i) const { return static_cast<int>(headers_[i].msg_len); }
  const sockaddr_in& Sender(int i) const { return peers_[i]; }

  // Receives the datagrams waiting on `socket` without waiting: their number (0 when none
  // is there), -1 when the socket failed.
  int Receive(int socket);

  // Sends slots 0..count-1, slot i with `lengths[i]` bytes, to `to` (nullptr on a
  // connected socket). A full send queue is waited for, at most `timeoutSeconds` each
  // time; what is left when a wait times out is dropped, as the network would. Bytes
  // sent, or -1 when the socket failed.
  int64_t Send(int socket, const int* lengths, int count, const sockaddr_in* to, int timeoutSeconds);

 private:
  int slotBytes_;
  std::unique_ptr<uint8_t[]> bytes_;
  mmsghdr headers_[kCapacity] = {};
  iovec vectors_[kCapacity] = {};
  sockaddr_in peers_[kCapacity] = {};
};
