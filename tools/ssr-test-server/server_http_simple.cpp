// Server side of "http_simple"/"http_post": parse and check the request head,
// take the URL-encoded first bytes and the body behind it, answer with a response head
// in front of the first reply bytes.
#include <algorithm>
#include <ctime>
#include <vector>

#include "server_codecs_internal.h"

namespace {

// Applied only while the end of the head has not been found, so a client that never finishes it
// cannot grow the buffer without limit.
constexpr size_t kMaxRequestHead = 64 * 1024;

// Drops empty pieces, so "a,,b" gives "a" and "b", and an empty text gives no pieces at all.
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

// Strips spaces and tabs at both ends; a text of nothing else becomes empty.
std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // the client writes lower-case digits only
}

// Collects input until the request head is complete, checks it once, and from then on passes bytes
// through. The response head in Encode has its own flag, so the two directions share no changing
// state.
class HttpSimpleServer : public ServerObfs {
 public:
  HttpSimpleServer(const ServerSettings& settings, uint16_t port, bool post)
      : obfsParam_(settings.obfsParam), port_(port), post_(post) {}

  bool Decode(const uint8_t* data, size_t length, Bytes& out, Bytes& reply, std::string& why) override {
    if (headParsed_) {
      Append(out, data, length);
      return true;
    }
    Append(head_, data, length);
    static const char kEnd[] = "\r\n\r\n";
    // Searches all the input collected so far, so a blank line split between two calls is still
    // found.
    auto at = std::search(head_.begin(), head_.end(), kEnd, kEnd + 4);
    if (at == head_.end()) {
      if (head_.size() > kMaxRequestHead) {
        why = "no end of the request head within " + std::to_string(kMaxRequestHead) + " bytes";
        return false;
      }
      return true;
    }
    std::string text(head_.begin(), at);
    // ParseHead appends the bytes decoded from the URL to out, so it has to run before the body
    // behind the head is added. A refused request may already have left bytes in out.
    if (!ParseHead(text, out, why)) return false;
    headParsed_ = true;
    out.insert(out.end(), at + 4, head_.end());
    head_.clear();
    return true;
  }

  void Encode(const uint8_t* data, size_t length, Bytes& out) override {
    // The response head goes out once, in front of the first reply; later calls add the data
    // alone.
    if (!responseSent_) {
      responseSent_ = true;
      char date[64];
      std::time_t now = std::time(nullptr);
      std::tm utc{};
      gmtime_r(&now, &utc);
      std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
      std::string head = std::string("HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Encoding: gzip\r\n") +
                         "Content-Type: text/html\r\nDate: " + date +
                         "\r\nServer: nginx\r\nVary: Accept-Encoding\r\n\r\n";
      out.insert(out.end(), head.begin(), head.end());
    }
    Append(out, data, length);
  }

 private:
  bool ParseHead(const std::string& text, Bytes& out, std::string& why) {
    std::vector<std::string> lines;
    // The loop runs at least once even for an empty text, so lines[0] below always exists. The
    // blank line ending the head was cut off by Decode and yields no entry.
    for (size_t start = 0; start <= text.size();) {
      size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    const std::string method = post_ ? "POST" : "GET";
    const std::string& requestLine = lines[0];
    if (requestLine.compare(0, method.size() + 2, method + " /") != 0) {
      why = "request line does not start with \"" + method + " /\": " + requestLine.substr(0, 40);
      return false;
    }
    // The search starts behind the space after the method. In "GET /%41%42 HTTP/1.1" it finds
    // position 11, and the URL is the 6 characters from position 5.
    size_t urlEnd = requestLine.find(' ', method.size() + 1);
    if (urlEnd == std::string::npos || requestLine.substr(urlEnd) != " HTTP/1.1") {
      why = "request line does not end with \" HTTP/1.1\"";
      return false;
    }
    std::string url = requestLine.substr(method.size() + 2, urlEnd - method.size() - 2);
    // A length that is a multiple of 3 is also what keeps url[i + 1] and url[i + 2] within the
    // text in the loop below.
    if (url.size() % 3 != 0 || url.empty()) {
      why = "URL of " + std::to_string(url.size()) + " characters is not a sequence of %xx";
      return false;
    }
    for (size_t i = 0; i < url.size(); i += 3) {
      int high = HexValue(url[i + 1]), low = HexValue(url[i + 2]);
      if (url[i] != '%' || high < 0 || low < 0) {
        why = "URL character " + std::to_string(i) + " is not a lower-case %xx";
        return false;
      }
      // For example, %4f becomes 4 * 16 + 15 = 79.
      out.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    std::string host;
    bool userAgent = false, contentType = false;
    std::vector<std::string> otherLines;
    for (size_t i = 1; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      // Header names are matched exactly, including case and the space after the colon. If Host is
      // repeated, the last one counts.
      if (line.rfind("Host: ", 0) == 0) {
        host = line.substr(6);
      } else if (line.rfind("User-Agent: ", 0) == 0) {
        userAgent = true;
      } else if (line.rfind("Content-Type: ", 0) == 0) {
        contentType = true;
        if (!CheckContentType(line.substr(14), why)) return false;
      } else {
        // Kept in their order of arrival, because CheckHost compares them as one text with the
        // custom header lines.
        otherLines.push_back(line);
      }
    }
    if (host.empty()) {
      why = "no Host header";
      return false;
    }
    // The Content-Type line must be present for POST and absent for GET, so the two variants
    // cannot be mistaken for each other.
    if (post_ && !contentType) {
      why = "http_post request without a Content-Type line";
      return false;
    }
    if (!post_ && contentType) {
      why = "http_simple request with a Content-Type line";
      return false;
    }
    // Runs after the loop because it needs every line, whatever order the headers came in.
    return CheckHost(host, userAgent, otherLines, why);
  }

  bool CheckContentType(const std::string& value, std::string& why) {
    const std::string prefix = "multipart/form-data; boundary=";
    if (value.rfind(prefix, 0) != 0) {
      why = "Content-Type is not multipart/form-data with a boundary";
      return false;
    }
    std::string boundary = value.substr(prefix.size());
    bool alnum = std::all_of(boundary.begin(), boundary.end(),
                             [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    // The length is tested too because all_of is true for an empty boundary.
    if (boundary.size() != 32 || !alnum) {
      why = "boundary \"" + boundary + "\" is not 32 letters and digits";
      return false;
    }
    return true;
  }

  // With an obfuscation parameter the Host must be one of its hosts; the custom header
  // lines, when given, replace the browser-like lines.
  bool CheckHost(const std::string& host, bool userAgent, const std::vector<std::string>& otherLines,
                 std::string& why) {
    // Port 80 is left out of the Host header, so its suffix is empty; port 8388 requires the Host
    // to end in ":8388".
    std::string portSuffix = port_ == 80 ? "" : ":" + std::to_string(port_);
    if (port_ != 0 && (host.size() < portSuffix.size() ||
                       host.compare(host.size() - portSuffix.size(), std::string::npos, portSuffix) != 0)) {
      why = "Host \"" + host + "\" does not end with the server port \"" + portSuffix + "\"";
      return false;
    }
    std::string name = host.substr(0, host.size() - portSuffix.size());
    // Without a parameter any host name is accepted, and only the User-Agent line is required.
    if (obfsParam_.empty()) {
      if (!userAgent) {
        why = "request without User-Agent";
        return false;
      }
      return true;
    }
    std::vector<std::string> parts = SplitNonEmpty(obfsParam_, '#');
    // A "#" separates hosts from header text: "a.com,b.com#X: 1" gives the host list "a.com,b.com"
    // and the custom line "X: 1". With a single piece the whole parameter is the host list.
    std::string hostList = parts.size() >= 2 ? parts[0] : obfsParam_;
    bool known = false;
    // Spaces around the commas are ignored, but the name itself must match exactly, including
    // case.
    for (const std::string& candidate : SplitNonEmpty(hostList, ',')) known = known || Trim(candidate) == name;
    if (!known) {
      why = "Host \"" + name + "\" is not one of the obfs parameter's hosts \"" + hostList + "\"";
      return false;
    }
    if (parts.size() < 2) {
      if (!userAgent) {
        why = "request without User-Agent";
        return false;
      }
      return true;
    }
    // User-Agent lines are not in otherLines, so the comparison below would miss one; it has to be
    // refused here.
    if (userAgent) {
      why = "request with custom header text still carries a User-Agent line";
      return false;
    }
    std::string custom = Trim(parts[1]);
    std::string expected;
    for (size_t i = 0; i < custom.size(); ++i) {
      // The parameter spells line breaks as a backslash and a letter. "\r" is dropped and "\n"
      // becomes CR LF, so both "\r\n" and a lone "\n" give one line break; the extra ++i skips the
      // letter.
      if (custom.compare(i, 2, "\\r") == 0) {
        ++i;
      } else if (custom.compare(i, 2, "\\n") == 0) {
        expected += "\r\n";
        ++i;
      } else {
        expected += custom[i];
      }
    }
    std::string got;
    // Joined with CR LF between lines but none at the end, so header text that ends in a line
    // break does not match.
    for (size_t i = 0; i < otherLines.size(); ++i) got += (i ? "\r\n" : "") + otherLines[i];
    if (got != expected) {
      why = "custom header lines \"" + got + "\" differ from the obfs parameter's";
      return false;
    }
    return true;
  }

  std::string obfsParam_;
  uint16_t port_;
  bool post_;
  // Holds input only until the head is accepted, then is emptied.
  Bytes head_;
  bool headParsed_ = false;
  bool responseSent_ = false;
};

}  // namespace

std::unique_ptr<ServerObfs> MakeServerHttpSimple(const ServerSettings& settings, const std::string& host, uint16_t port,
                                                 bool post) {
  return std::make_unique<HttpSimpleServer>(settings, port, post);
}
