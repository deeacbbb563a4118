/*
 * Moves up to kCapacity datagrams per system call through one set of slots and headers. Receive
 * and Send both rebuild the headers, so lengths from Length must be read before Send; the sender
 * addresses in peers_ survive it.
 */
#include "net/datagram_batch.h"

#include <cerrno>
#include <new>

#include "platform/platform_socket.h"

DatagramBatch::DatagramBatch(int slotBytes)
    : slotBytes_(slotBytes), bytes_(new (std::nothrow) uint8_t[static_cast<size_t>(slotBytes) * kCapacity]) {}

int DatagramBatch::Receive(int socket) {
  for (int i = 0; i < kCapacity; ++i) {
    vectors_[i] = {Slot(i), static_cast<size_t>(slotBytes_)};
    headers_[i] = {};
    headers_[i].msg_hdr.msg_iov = &vectors_[i];
    headers_[i].msg_hdr.msg_iovlen = 1;
    headers_[i].msg_hdr.msg_name = &peers_[i];
    // The kernel overwrites this with the length of the address it stored, so it is set again for
    // each call.
    headers_[i].msg_hdr.msg_namelen = sizeof(peers_[i]);
  }
  for (;;) {
    int received = recvmmsg(socket, headers_, kCapacity, MSG_DONTWAIT, nullptr);
    if (received >= 0) return received;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
}

int64_t DatagramBatch::Send(int socket, const int* lengths, int count, const sockaddr_in* to, int timeoutSeconds) {
  for (int i = 0; i < count; ++i) {
    vectors_[i] = {Slot(i), static_cast<size_t>(lengths[i])};
    headers_[i] = {};
    headers_[i].msg_hdr.msg_iov = &vectors_[i];
    headers_[i].msg_hdr.msg_iovlen = 1;
    headers_[i].msg_hdr.msg_name = const_cast<sockaddr_in*>(to);
    headers_[i].msg_hdr.msg_namelen = to ? sizeof(*to) : 0;
  }
  int64_t bytes = 0;
  int done = 0;
  while (done < count) {
    int sent = sendmmsg(socket, headers_ + done, static_cast<unsigned>(count - done), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent > 0) {
      for (int i = done; i < done + sent; ++i) bytes += headers_[i].msg_len;
      // A call may send fewer than asked: of 8 with 3 taken, done becomes 3 and the next call
      // starts at slot 3 with 5 left.
      done += sent;
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    // A failure here discards the count of bytes already sent.
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    int ready = WaitWritable(socket, timeoutSeconds * 1000);
    if (ready < 0) return -1;
    if (ready == 0) break;
  }
  return bytes;
}
