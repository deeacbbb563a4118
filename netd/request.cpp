/*
 * Turns one request line into a checked Request and back, and cuts a byte stream into such lines.
 * LineReader collects received bytes and hands out complete lines; ParseRequest splits a line at
 * its spaces, takes the first part as the verb and passes the value of each field to a small
 * parser that returns false on bad text. The result is built in a local Request and copied out
 * only once the whole line has passed, so a refused line leaves the caller's object as it was.
 * FormatRequest goes the other way and leaves out optional addresses that are zero, which the
 * parser would refuse.
 */
#include "request.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <vector>

namespace netd {
namespace {

// The bytes a verb, key or value may hold. The space is missing here because it separates fields;
// ParseRequest lets it through itself.
bool IsFieldByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '=' || c == '.' ||
         c == ':' || c == '_' || c == '-';
}

// Decimal without sign, spaces or leading zeros, within 1..max.
bool ParseNumber(std::string_view text, uint32_t max, uint32_t* value) {
  // Ten digits are enough for any uint32_t, and the largest ten-digit number, 9999999999, fits the
  // 64-bit sum below, so the loop cannot overflow before the range check. "080" stops here; a lone
  // "0" gets past and fails the lower bound.
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return false;
  uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<uint64_t>(c - '0');
  }
  if (result < 1 || result > max) return false;
  *value = static_cast<uint32_t>(result);
  return true;
}

bool ParsePort(std::string_view text, uint16_t* port) {
  uint32_t value = 0;
  if (!ParseNumber(text, 65535, &value)) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

bool ParseFlag(std::string_view text, bool* flag) {
  if (text != "0" && text != "1") return false;
  *flag = text == "1";
  return true;
}

}  // namespace

bool ParseUnicastAddress(std::string_view text, uint32_t* address) {
  if (text.size() > 15) return false;
  // inet_pton needs a terminating zero, which a string_view into the middle of a request line does
  // not have.
  std::string copy(text);
  in_addr parsed{};
  if (inet_pton(AF_INET, copy.c_str(), &parsed) != 1) return false;
  const uint32_t host = ntohl(parsed.s_addr);
  if (host == 0 || host == 0xFFFFFFFFu || (host >> 28) == 0xE) return false;  // any, broadcast, multicast
  *address = parsed.s_addr;
  return true;
}

namespace {

bool ParseAddress(std::string_view text, uint32_t* address) { return ParseUnicastAddress(text, address); }

bool ParseEndpoint(std::string_view text, uint32_t* address, uint16_t* port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  return ParseAddress(text.substr(0, colon), address) && ParsePort(text.substr(colon + 1), port);
}

std::vector<std::string_view> SplitSpaces(std::string_view line) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // With <=, an empty line still gives one empty part, so parts[0] in ParseRequest exists. Doubled
  // or trailing spaces give empty parts too: "down " becomes "down" and "", and the field loop
  // refuses the second.
  while (start <= line.size()) {
    size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    parts.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Returns false so that a check can set its message and leave in one statement.
bool Fail(std::string* error, const char* text) {
  *error = text;
  return false;
}

}  // namespace

std::string SocketPath() {
  const char* path = std::getenv("QUORVEX_NETD_SOCKET");
  // A variable that is set but empty counts as unset.
  return path && *path ? path : kDefaultSocketPath;
}

bool IsValidInterfaceName(std::string_view name) {
  if (name.empty() || name.size() > kMaxInterfaceNameLength || name == "." || name == "..") return false;
  // The set leaves out the double quote, which would end the quoted name in ModeRuleset's iifname
  // rule, and the slash.
  for (char c : name) {
    const bool allowed =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!allowed) return false;
  }
  return true;
}

std::string AddressText(uint32_t address) {
  in_addr value{};
  value.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &value, text, sizeof(text));
  return text;
}

bool ParseRequest(std::string_view line, Request* request, std::string* error) {
  // The limit counts the line feed, which is already gone here: 255 bytes plus the line feed make
  // 256, the longest line LineReader hands out.
  if (line.size() >= kMaxRequestBytes) return Fail(error, "request too long");
  for (char c : line)
    if (c != ' ' && !IsFieldByte(c)) return Fail(error, "request holds a character that is not allowed");
  const std::vector<std::string_view> parts = SplitSpaces(line);
  Request parsed;
  const std::string_view verb = parts[0];
  if (verb == "up") {
    parsed.verb = Verb::Up;
  } else if (verb == "down") {
    parsed.verb = Verb::Down;
  } else if (verb == "restore") {
    parsed.verb = Verb::Restore;
  } else if (verb == "status") {
    parsed.verb = Verb::Status;
  } else if (verb == "bypass") {
    parsed.verb = Verb::Bypass;
  } else if (verb == "block") {
    parsed.verb = Verb::Block;
  } else {
    return Fail(error, "unknown request");
  }

  bool seenPort = false, seenServer = false, seenLan = false, seenBlock = false, seenTun = false, seenAddr = false,
       seenDns = false, seenDnsPort = false;
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string_view field = parts[i];
    // Splits at the first '=', so "port=1=2" has the value "1=2", which ParsePort refuses.
    const size_t equals = field.find('=');
    if (field.empty() || equals == std::string_view::npos) return Fail(error, "a field is not of the form key=value");
    const std::string_view key = field.substr(0, equals);
    const std::string_view value = field.substr(equals + 1);
    // True only the first time for a given flag. The flags also tell the checks after the loop
    // which fields were present.
    auto once = [&](bool* seen) {
      if (*seen) return false;
      *seen = true;
      return true;
    };
    // Each branch tests verb and key together, so a key that belongs to another verb, such as
    // "tun" in a block request, ends as an unknown field.
    const bool upOrBlock = parsed.verb == Verb::Up || parsed.verb == Verb::Block;
    if (parsed.verb == Verb::Up && key == "port") {
      if (!once(&seenPort)) return Fail(error, "a field is given twice");
      if (!ParsePort(value, &parsed.redirectPort)) return Fail(error, "port must be a number from 1 to 65535");
    } else if (upOrBlock && key == "server") {
      if (!once(&seenServer)) return Fail(error, "a field is given twice");
      if (!ParseEndpoint(value, &parsed.serverAddress, &parsed.serverPort))
        return Fail(error, "server must be a unicast IPv4 address and a port from 1 to 65535");
    } else if (upOrBlock && key == "lan") {
      if (!once(&seenLan)) return Fail(error, "a field is given twice");
      if (!ParseFlag(value, &parsed.allowLan)) return Fail(error, "lan must be 0 or 1");
    } else if (parsed.verb == Verb::Up && key == "block") {
      if (!once(&seenBlock)) return Fail(error, "a field is given twice");
      if (!ParseFlag(value, &parsed.blockWhenDown)) return Fail(error, "block must be 0 or 1");
    } else if (parsed.verb == Verb::Up && key == "tun") {
      if (!once(&seenTun)) return Fail(error, "a field is given twice");
      if (!IsValidInterfaceName(value))
        return Fail(error, "tun must be an interface name of 1 to 15 letters, digits, '_', '-' or '.'");
      parsed.tunName = std::string(value);
    } else if (parsed.verb == Verb::Up && key == "dns") {
      if (!once(&seenDns)) return Fail(error, "a field is given twice");
      if (!ParseAddress(value, &parsed.dnsAddress)) return Fail(error, "dns must be a unicast IPv4 address");
    } else if (parsed.verb == Verb::Up && key == "dnsport") {
      if (!once(&seenDnsPort)) return Fail(error, "a field is given twice");
      if (!ParsePort(value, &parsed.dnsRedirectPort)) return Fail(error, "dnsport must be a number from 1 to 65535");
    } else if (parsed.verb == Verb::Block && key == "allow") {
      // The one field that may repeat. Equal endpoints are not merged, so each counts towards the
      // limit, and a fifth is refused.
      if (parsed.allowed.size() == kMaxAllowed) return Fail(error, "too many allow fields");
      Endpoint endpoint;
      if (!ParseEndpoint(value, &endpoint.address, &endpoint.port))
        return Fail(error, "allow must be a unicast IPv4 address and a port from 1 to 65535");
      parsed.allowed.push_back(endpoint);
    } else if (parsed.verb == Verb::Bypass && key == "addr") {
      if (!once(&seenAddr)) return Fail(error, "a field is given twice");
      if (!ParseAddress(value, &parsed.bypassAddress)) return Fail(error, "addr must be a unicast IPv4 address");
    } else {
      return Fail(error, "unknown field for this request");
    }
  }
  // Checked after the loop because fields may come in any order: "dnsport" may stand before "dns".
  // For block the server stays optional, since it may not be known yet.
  if (parsed.verb == Verb::Up && (!seenPort || !seenServer)) return Fail(error, "up needs port and server");
  if (seenDnsPort && !seenDns) return Fail(error, "dnsport needs dns");
  if (parsed.verb == Verb::Bypass && !seenAddr) return Fail(error, "bypass needs addr");
  *request = parsed;
  return true;
}

std::string FormatRequest(const Request& request) {
  switch (request.verb) {
    case Verb::Up: {
      std::string line = "up port=" + std::to_string(request.redirectPort) +
                         " server=" + AddressText(request.serverAddress) + ":" + std::to_string(request.serverPort) +
                         " lan=" + (request.allowLan ? "1" : "0") + " block=" + (request.blockWhenDown ? "1" : "0") +
                         " tun=" + request.tunName;
      // Zero means no resolver and has to be left out, as ParseRequest refuses 0.0.0.0. The port
      // is written only beside the address, because "dnsport" without "dns" is refused.
      if (request.dnsAddress) line += " dns=" + AddressText(request.dnsAddress);
      if (request.dnsAddress && request.dnsRedirectPort) line += " dnsport=" + std::to_string(request.dnsRedirectPort);
      return line;
    }
    case Verb::Down:
      return "down";
    case Verb::Restore:
      return "restore";
    case Verb::Status:
      return "status";
    case Verb::Bypass:
      return "bypass addr=" + AddressText(request.bypassAddress);
    case Verb::Block: {
      std::string line = std::string("block lan=") + (request.allowLan ? "1" : "0");
      if (request.serverAddress)
        line += " server=" + AddressText(request.serverAddress) + ":" + std::to_string(request.serverPort);
      for (const Endpoint& endpoint : request.allowed)
        line += " allow=" + AddressText(endpoint.address) + ":" + std::to_string(endpoint.port);
      return line;
    }
  }
  return "";
}

void LineReader::Feed(const char* data, size_t length) {
  // Once poisoned, the reader drops further input, so pending_ stops growing.
  if (overflowed_) return;
  pending_.append(data, length);
  // A zero byte anywhere in the buffer also holds back complete lines that came before it, as Next
  // returns nothing from then on.
  if (pending_.find('\0') != std::string::npos) overflowed_ = true;
  // Without a line feed within the limit, no valid request can follow.
  const size_t end = pending_.find('\n');
  // Only the first line is measured, so several short lines may together exceed the limit.
  if ((end == std::string::npos ? pending_.size() : end + 1) > kMaxRequestBytes) overflowed_ = true;
}

bool LineReader::Next(std::string* line) {
  if (overflowed_) return false;
  const size_t end = pending_.find('\n');
  if (end == std::string::npos) return false;
  line->assign(pending_, 0, end);
  pending_.erase(0, end + 1);
  // The next line in the buffer faces the same limit.
  const size_t next = pending_.find('\n');
  // The line just taken is still returned when this sets the flag; only the following call fails.
  if ((next == std::string::npos ? pending_.size() : next + 1) > kMaxRequestBytes) overflowed_ = true;
  return true;
}

}  // namespace netd
