#pragma once
// The benchmarks' HTTP client: one `GET /bytes/N` on an open connection (direct to the
// bench web server, or through a SOCKS 5 service), checking every body byte against the
// content pattern. Answers in HTTP/1.1 or HTTP/1.0 are accepted.

#include <cstdint>
#include <string>

struct FetchResult {
  bool intact = false;     // status 200, the announced length, and every byte as served
  uint64_t bodyBytes = 0;  // body bytes received
  std::string error;       // why it is not intact
};

// Connects to the web server at 127.0.0.1:webPort directly (socksPort 0) or through the
// SOCKS 5 service at 127.0.0.1:socksPort. The connected socket, or -1.
int OpenWebConnection(uint16_t socksPort, uint16_t webPort);

// Sends the request and reads the whole answer. `closeAfter` asks the server to close the
// connection after this answer; otherwise it stays open for the next request. To ask an
// HTTP proxy, `origin` names the web server ("http://127.0.0.1:PORT"), and the request
// goes in the absolute form a browser sends to its proxy.
FetchResult FetchBytes(int fd, uint64_t size, bool closeAfter, int timeoutMs, const std::string& origin = "");

// Sends an HTTP/1.0 request without keep-alive, as simple clients and load tools do, and
// reads the answer until the server closes the connection: intact only when the close comes
// right after the announced body.
FetchResult FetchBytesToClose(int fd, uint64_t size, int timeoutMs);
