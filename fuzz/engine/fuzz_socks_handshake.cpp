// The SOCKS server side fed with arbitrary bytes from a fake local program: a socket pair
// whose far end has written the input and closed. Server connections and BIND waits are
// replaced, so every input ends in microseconds.

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "net/socks_client.h"

namespace {

class HandshakeOnlyClient : public CSocksClient {
 public:
  using CSocksClient::CSocksClient;

 protected:
  int SendData(int socket, const uint8_t* data, int length, int timeout) override {
    return SendAll(socket, data, length, timeout);
  }
  int HandleUdpAssociate() override { return SendSocks5Reply(kSocks5CommandNotSupported) ? 0 : 0; }
  int ConnectTarget() override { return SendSocks5Reply(kSocks5Succeeded) ? 1 : 0; }
  int AcceptGatewayConnect() override { return 0; }
  int HandleBind5() override { return 0; }
  int HandleBind4() override { return 0; }
  int RelayUdp() override { return 0; }
  int RelayTcp() override { return destinationHost_.size() <= 255 ? 1 : 0; }
  int RunGateway() override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
  // The input fits the socket buffer, so it can be written before the server side reads.
  if (size > 0 && write(pair[1], data, size) != static_cast<ssize_t>(size)) {
    close(pair[0]);
    close(pair[1]);
    return 0;
  }
  shutdown(pair[1], SHUT_WR);
  NodeSettings node;
  {
    HandshakeOnlyClient client(pair[0], node);
    client.Run();
  }
  close(pair[1]);
  return 0;
}
