#pragma once
// The server side of the obfuscators and protocol plug-ins. Each object serves one TCP
// connection (or, for the UDP operations, one server). The decode side runs on the
// connection's reading thread, the encode side on its writing thread; the two touch
// disjoint state once the first client packet has been accepted (the writing thread
// starts only then).

#include <memory>
#include <string>

#include "bytes.h"

class CCryptor;

struct ServerSettings {
  std::string method;
  std::string password;
  std::string protocol;
  std::string protocolParam;
  std::string obfs;
  std::string obfsParam;
};

// What the protocol and obfuscation sides read of the connection's cipher: the key, and
// the client's IV once the first bytes have been decrypted.
struct CipherView {
  const uint8_t* key = nullptr;
  int keyLength = 0;
  const uint8_t* clientIV = nullptr;
  int ivLength = 0;
};

class ServerObfs {
 public:
  virtual ~ServerObfs() = default;
  // Bytes received from the client: appends the ciphertext they carry to `out` and the
  // bytes the server must answer at once to `reply`. False (with `why`) on a failed check.
  virtual bool Decode(const uint8_t* data, size_t length, Bytes& out, Bytes& reply, std::string& why) = 0;
  // Ciphertext for the client, wrapped for the wire.
  virtual void Encode(const uint8_t* data, size_t length, Bytes& out) = 0;
};

class ServerProtocol {
 public:
  virtual ~ServerProtocol() = default;
  // Decrypted bytes from the client: appends the payload (address header first) to `out`.
  virtual bool Decode(const uint8_t* data, size_t length, Bytes& out, std::string& why) = 0;
  // Payload for the client, framed before encryption.
  virtual void Encode(const uint8_t* data, size_t length, Bytes& out) = 0;
  // UDP, per datagram: after decryption from the client (strips the protocol's framing;
  // sets `userKey` to the key the client used) and before encryption towards it.
  virtual bool UdpDecode(Bytes& datagram, Bytes& userKey, std::string& why) { return true; }
  virtual void UdpEncode(Bytes& datagram, const Bytes& userKey) {}
};

// nullptr for an unknown name. `cipher` is the connection cipher's view (for UDP: the key
// only); the client IV it points to is filled by the first Decrypt.
std::unique_ptr<ServerObfs> CreateServerObfs(const ServerSettings& settings, const std::string& host, uint16_t port,
                                             CipherView cipher);
std::unique_ptr<ServerProtocol> CreateServerProtocol(const ServerSettings& settings, CipherView cipher);
