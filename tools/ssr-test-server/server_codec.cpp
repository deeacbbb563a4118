// Factories of the server-side codecs, and the two pass-through ones ("plain", "origin").
#include "server_codec.h"

#include <strings.h>

#include "server_codecs_internal.h"

namespace {

// Passes bytes through in both directions and never asks for an immediate reply.
class PlainObfs : public ServerObfs {
 public:
  bool Decode(const uint8_t* data, size_t length, Bytes& out, Bytes&, std::string&) override {
    Append(out, data, length);
    return true;
  }
  void Encode(const uint8_t* data, size_t length, Bytes& out) override { Append(out, data, length); }
};

// Overrides only the TCP side; for UDP it inherits the base class's no-ops, so datagrams pass
// unchanged and userKey is not set.
class OriginProtocol : public ServerProtocol {
 public:
  bool Decode(const uint8_t* data, size_t length, Bytes& out, std::string&) override {
    Append(out, data, length);
    return true;
  }
  void Encode(const uint8_t* data, size_t length, Bytes& out) override { Append(out, data, length); }
};

// Ignores letter case, so settings may spell a codec name in any case.
bool Is(const std::string& name, const char* wanted) { return strcasecmp(name.c_str(), wanted) == 0; }

}  // namespace

std::string HexText(const uint8_t* data, size_t length) {
  // The high half of each byte comes first: 0x0A, 0xFF gives "0aff".
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

std::unique_ptr<ServerObfs> CreateServerObfs(const ServerSettings& settings, const std::string& host, uint16_t port,
                                             CipherView cipher) {
  const std::string& name = settings.obfs;
  if (Is(name, "plain")) return std::make_unique<PlainObfs>();
  // Both HTTP names share one codec; the flag decides whether GET or POST is required.
  if (Is(name, "http_simple") || Is(name, "http_post"))
    return MakeServerHttpSimple(settings, host, port, Is(name, "http_post"));
  if (Is(name, "random_head")) return MakeServerRandomHead();
  // The server treats both ticket names alike.
  if (Is(name, "tls1.2_ticket_auth") || Is(name, "tls1.2_ticket_fastauth"))
    return MakeServerTlsTicket(settings, cipher);
  // The caller must check for nullptr, which is how an unknown name is reported.
  return nullptr;
}

std::unique_ptr<ServerProtocol> CreateServerProtocol(const ServerSettings& settings, CipherView cipher) {
  const std::string& name = settings.protocol;
  if (Is(name, "origin")) return std::make_unique<OriginProtocol>();
  if (Is(name, "auth_sha1_v4")) return MakeServerAuthSha1V4(cipher);
  // The two auth_aes128 names differ only in the last argument, which selects SHA-1 over MD5. The
  // settings go along here and to auth_chain_a, while auth_sha1_v4 needs just the cipher.
  if (Is(name, "auth_aes128_md5")) return MakeServerAuthAes128(settings, cipher, false);
  if (Is(name, "auth_aes128_sha1")) return MakeServerAuthAes128(settings, cipher, true);
  if (Is(name, "auth_chain_a")) return MakeServerAuthChainA(settings, cipher);
  return nullptr;
}
