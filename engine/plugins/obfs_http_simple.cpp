/*
 * Wraps the start of a stream in an HTTP request or a random preamble, then passes bytes through.
 * Two flags drive both classes: headerSent_ is set by the first encode, responseReceived_ by the
 * decode that finishes the server's opening. The HTTP variant sends its payload at once with the
 * request and collects response bytes until the blank line. The random-preamble variant instead
 * queues payload until the server has answered, then releases it in order. Reset returns an
 * instance to the start of this exchange.
 */
#include "plugins/obfs_http_simple.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "plugins/plugin_buffer.h"
#include "plugins/plugin_shared.h"

namespace {

// ResetHttpState draws the index with RandomBelow(12), so the number of entries and that bound
// must change together.
const char* const kUserAgents[12] = {
    "Mozilla/5.0 (Windows NT 6.3; WOW64; rv:40.0) Gecko/20100101 Firefox/40.0",
    "Mozilla/5.0 (Windows NT 6.3; WOW64; rv:40.0) Gecko/20100101 Firefox/44.0",
    "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/41.0.2228.0 Safari/537.36",
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/535.11 (KHTML, like Gecko) Ubuntu/11.10 Chromium/27.0.1453.93 "
    "Chrome/27.0.1453.93 Safari/537.36",
    "Mozilla/5.0 (X11; Ubuntu; Linux x86_64; rv:35.0) Gecko/20100101 Firefox/35.0",
    "Mozilla/5.0 (compatible; WOW64; MSIE 10.0; Windows NT 6.2)",
    "Mozilla/5.0 (Windows; U; Windows NT 6.1; en-US) AppleWebKit/533.20.25 (KHTML, like Gecko) Version/5.0.4 "
    "Safari/533.20.27",
    "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.3; Trident/7.0; .NET4.0E; .NET4.0C)",
    "Mozilla/5.0 (Windows NT 6.3; Trident/7.0; rv:11.0) like Gecko",
    "Mozilla/5.0 (Linux; Android 4.4; Nexus 5 Build/BuildID) AppleWebKit/537.36 (KHTML, like Gecko) Version/4.0 "
    "Chrome/30.0.0.0 Mobile Safari/537.36",
    "Mozilla/5.0 (iPad; CPU OS 5_0 like Mac OS X) AppleWebKit/534.46 (KHTML, like Gecko) Version/5.1 Mobile/9A334 "
    "Safari/7534.48.3",
    "Mozilla/5.0 (iPhone; CPU iPhone OS 5_0 like Mac OS X) AppleWebKit/534.46 (KHTML, like Gecko) Version/5.1 "
    "Mobile/9A334 Safari/7534.48.3",
};

// 26 + 26 + 10 = 62 usable characters, the bound used when the boundary is drawn; the terminating
// zero stays out of reach.
constexpr char kBoundaryAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kBoundaryLength = 32;
constexpr int kRequestHeadRoom = 4096;
constexpr char kHeadEnd[] = "\r\n\r\n";

// Empty pieces are dropped: "a,,b," gives "a" and "b", and a text of separators alone gives an
// empty list.
std::vector<std::string> SplitNonEmpty(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::string TrimBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The search resumes behind the inserted text, so a replacement is not scanned again. The pattern
// must not be empty: it would match at every position and the loop would not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

// ---- http_simple / http_post ----

CObfsHttpSimple::CObfsHttpSimple(const std::string& name, const std::string& parameter) : CObfs(name, parameter) {
  // With null arguments the base Reset leaves key and IV alone, so this call only sets up the HTTP
  // state and picks a user agent.
  CObfsHttpSimple::Reset(nullptr, 0, nullptr, 0);
}

void CObfsHttpSimple::Reset(const uint8_t* iv, int ivLength, const uint8_t* key, int keyLength) {
  CObfs::Reset(iv, ivLength, key, keyLength);
  ResetHttpState();
}

void CObfsHttpSimple::ResetHttpState() {
  headerSent_ = false;
  responseReceived_ = false;
  partialHead_.clear();
  userAgentIndex_ = static_cast<int>(RandomBelow(12));
}

// The first headBytes bytes travel in the request path, each written as three characters: 0x3f
// becomes "%3f". Host choice and boundary are random, so two calls with the same data can give
// different heads.
std::string CObfsHttpSimple::BuildRequestHead(const uint8_t* data, int headBytes) {
  static const char* hexDigits = "0123456789abcdef";
  std::string encoded;
  encoded.reserve(static_cast<size_t>(headBytes) * 3);
  for (int i = 0; i < headBytes; ++i) {
    encoded += '%';
    encoded += hexDigits[data[i] >> 4];
    encoded += hexDigits[data[i] & 15];
  }

  std::string hostText = !serverInfo_.parameter.empty() ? serverInfo_.parameter : serverInfo_.host;
  if (hostText.empty()) hostText = kDefaultHost;
  // The text before '#' lists hosts and the text after it holds custom header lines:
  // "a.com,b.com#X: 1\nY: 2" picks one of the two hosts and sends X and Y as separate lines.
  // Pieces after a second '#' are not used.
  std::vector<std::string> parts = SplitNonEmpty(hostText, '#');
  std::string hostList = hostText;
  std::string customHeader;
  bool haveCustomHeader = false;
  if (parts.size() >= 2) {
    hostList = parts[0];
    customHeader = TrimBlanks(parts[1]);
    // These are the two-character sequences backslash-r and backslash-n as typed in a setting, not
    // control characters. Removing the first and expanding the second gives one CRLF whether the
    // user wrote \r\n or just \n.
    ReplaceAll(customHeader, "\\r", "");
    ReplaceAll(customHeader, "\\n", "\r\n");
    haveCustomHeader = true;
  }
  std::vector<std::string> hosts = SplitNonEmpty(hostList, ',');
  std::string host;
  if (hosts.size() > 1) {
    host = hosts[RandomBelow(static_cast<uint32_t>(hosts.size()))];
  } else if (hosts.size() == 1) {
    host = hosts[0];
  }
  host = TrimBlanks(host);
  // Port 80 is the HTTP default and is left out; with 8080 the value becomes "a.com:8080".
  std::string hostValue = serverInfo_.port == 80 ? host : host + ":" + std::to_string(serverInfo_.port);

  bool post = strcasecmp(name_.c_str(), "http_post") == 0;
  std::string method = post ? "POST" : "GET";
  std::string contentType;
  if (post) {
    std::string boundary;
    for (int i = 0; i < kBoundaryLength; ++i) boundary += kBoundaryAlphabet[RandomBelow(62)];
    contentType = "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n";
  }

  // A custom header takes the place of the User-Agent, Accept and Connection lines, while Host
  // and, for a POST, Content-Type are still sent.
  if (haveCustomHeader) {
    return method + " /" + encoded + " HTTP/1.1\r\nHost: " + hostValue + "\r\n" + contentType + customHeader +
           "\r\n\r\n";
  }
  return method + " /" + encoded + " HTTP/1.1\r\nHost: " + hostValue +
         "\r\nUser-Agent: " + kUserAgents[userAgentIndex_] +
         "\r\nAccept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
         "Accept-Language: en-US,en;q=0.8\r\nAccept-Encoding: gzip, deflate\r\nDNT: 1\r\n" +
         contentType + "Connection: keep-alive\r\n\r\n";
}

bool CObfsHttpSimple::ClientEncode(uint8_t** buffer, int length, int capacity, int* outLength) {
  if (headerSent_) {
    *outLength = length;
    return true;
  }
  // With a headLength of 30, a 16-byte IV and 100 bytes of input, 46 bytes go into the path as 138
  // characters and the other 54 follow the head as they are. Shorter input goes into the path
  // whole.
  int headBytes = serverInfo_.headLength + serverInfo_.ivLength;
  if (length < headBytes) headBytes = length;
  if (headBytes < 0) headBytes = 0;
  std::string head = BuildRequestHead(*buffer, headBytes);
  // The usual room is L + 4096; a longer head (very long host lists or custom headers)
  // gets the room it needs.
  size_t total = head.size() + static_cast<size_t>(length - headBytes);
  uint8_t* out = NewPluginBuffer(std::max(total, static_cast<size_t>(length) + kRequestHeadRoom));
  // Nothing has changed yet at this point: the caller's buffer is intact and headerSent_ is still
  // false.
  if (!out) return false;
  std::memcpy(out, head.data(), head.size());
  if (length > headBytes) std::memcpy(out + head.size(), *buffer + headBytes, static_cast<size_t>(length - headBytes));
  ReplacePluginBuffer(buffer, out);
  *outLength = static_cast<int>(total);
  headerSent_ = true;
  return true;
}

Received CObfsHttpSimple::ClientDecode(uint8_t** buffer, int length, int capacity, int* outLength, int* sendBack) {
  if (sendBack) *sendBack = 0;
  if (responseReceived_) {
    *outLength = std::max(length, 0);
    return ReceivedOutcome(true, *outLength);
  }
  *outLength = 0;
  // The end mark may be split between reads, so the search steps back three bytes: with 100 bytes
  // held it starts at 97, and finds a mark whose "\r\n\r" came earlier and whose "\n" comes now.
  // The position is taken before the new bytes are appended.
  size_t searchFrom = partialHead_.size() >= 3 ? partialHead_.size() - 3 : 0;
  partialHead_.insert(partialHead_.end(), *buffer, *buffer + std::max(length, 0));
  auto at = std::search(partialHead_.begin() + static_cast<std::ptrdiff_t>(searchFrom), partialHead_.end(), kHeadEnd,
                        kHeadEnd + 4);
  if (at == partialHead_.end()) {
    if (partialHead_.size() > kMaxResponseHead) {
      partialHead_.clear();
      return Received::kFail;
    }
    return Received::kNeedMore;  // held until the head is complete
  }
  responseReceived_ = true;
  size_t bodyStart = static_cast<size_t>(at - partialHead_.begin()) + 4;
  size_t bodyLength = partialHead_.size() - bodyStart;
  // The body ends within this read's bytes, so it fits the caller's buffer.
  std::memmove(*buffer, partialHead_.data() + bodyStart, bodyLength);
  *outLength = static_cast<int>(bodyLength);
  partialHead_.clear();
  partialHead_.shrink_to_fit();
  // When the read ended exactly with the head, the body is empty and the outcome is kNeedMore
  // rather than kData.
  return ReceivedOutcome(true, *outLength);
}

// ---- random_head ----

CObfsRandomHead::CObfsRandomHead(const std::string& name, const std::string& parameter)
    : CObfsHttpSimple(name, parameter) {}

CObfsRandomHead::~CObfsRandomHead() { ReleasePending(); }

void CObfsRandomHead::ReleasePending() {
  EngineFree(pending_);
  pending_ = nullptr;
  pendingLength_ = 0;
}

void CObfsRandomHead::Reset(const uint8_t* iv, int ivLength, const uint8_t* key, int keyLength) {
  CObfsHttpSimple::Reset(iv, ivLength, key, keyLength);
  ReleasePending();
}

// Works in three phases: the first call sends only the preamble, calls before the server's answer
// send nothing, and the first call after it sends the queue followed by its own bytes.
bool CObfsRandomHead::ClientEncode(uint8_t** buffer, int length, int capacity, int* outLength) {
  if (length < 0) length = 0;
  if (!headerSent_) {
    int randomLength = static_cast<int>(RandomBelow(96));
    int preambleLength = randomLength + 8;
    uint8_t* preamble = NewPluginBuffer(static_cast<size_t>(preambleLength));
    if (!preamble) return false;
    RandomBytes(preambleLength, preamble);
    // The checksum covers all but the last four bytes, which then hold its complement. With a
    // randomLength of 10 the preamble has 18 bytes: the CRC runs over 14 and is stored at offsets
    // 14 to 17.
    uint32_t crc = 0xFFFFFFFFu ^ Crc32(preamble, static_cast<size_t>(randomLength + 4));
    PutLittleEndian32(preamble + randomLength + 4, crc);
    // The payload is saved before the preamble takes over the caller's buffer; otherwise the first
    // packet would be lost.
    if (length > 0) {
      pending_ = static_cast<uint8_t*>(EngineRealloc(pending_, static_cast<size_t>(pendingLength_ + length)));
      std::memcpy(pending_ + pendingLength_, *buffer, static_cast<size_t>(length));
      pendingLength_ += length;
    }
    ReplacePluginBuffer(buffer, preamble);
    *outLength = preambleLength;
    headerSent_ = true;
    return true;
  }
  if (!responseReceived_) {
    if (length > 0) {
      pending_ = static_cast<uint8_t*>(EngineRealloc(pending_, static_cast<size_t>(pendingLength_ + length)));
      std::memcpy(pending_ + pendingLength_, *buffer, static_cast<size_t>(length));
      pendingLength_ += length;
    }
    *outLength = 0;
    return true;
  }
  // Queued bytes go in front to keep the stream in order. An empty call is enough to release them.
  if (pendingLength_ > 0) {
    int total = pendingLength_ + length;
    uint8_t* out = NewPluginBuffer(static_cast<size_t>(total));
    if (!out) return false;
    std::memcpy(out, pending_, static_cast<size_t>(pendingLength_));
    if (length > 0) std::memcpy(out + pendingLength_, *buffer, static_cast<size_t>(length));
    ReplacePluginBuffer(buffer, out);
    *outLength = total;
    ReleasePending();
    return true;
  }
  *outLength = length;
  return true;
}

Received CObfsRandomHead::ClientDecode(uint8_t** buffer, int length, int capacity, int* outLength, int* sendBack) {
  if (!responseReceived_) {
    // The server's first bytes are its random preamble, answered with an empty send.
    responseReceived_ = true;
    *outLength = 0;
    // The empty send asked for here finds responseReceived_ set, so ClientEncode releases pending_
    // even if the application has nothing more to write.
    if (sendBack) *sendBack = 1;
    return Received::kNeedMore;
  }
  if (sendBack) *sendBack = 0;
  *outLength = std::max(length, 0);
  return ReceivedOutcome(true, *outLength);
}
