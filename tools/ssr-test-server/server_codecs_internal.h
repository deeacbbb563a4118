#pragma once
// Constructors of the individual server-side codecs (one file each); nullptr while one
// is not written.

#include <memory>

#include "server_codec.h"

std::unique_ptr<ServerObfs> MakeServerHttpSimple(const ServerSettings& settings, const std::string& host, uint16_t port,
                                                 bool post);
std::unique_ptr<ServerObfs> MakeServerRandomHead();
std::unique_ptr<ServerObfs> MakeServerTlsTicket(const ServerSettings& settings, CipherView cipher);
std::unique_ptr<ServerProtocol> MakeServerAuthSha1V4(CipherView cipher);
std::unique_ptr<ServerProtocol> MakeServerAuthAes128(const ServerSettings& settings, CipherView cipher, bool sha1);
std::unique_ptr<ServerProtocol> MakeServerAuthChainA(const ServerSettings& settings, CipherView cipher);
