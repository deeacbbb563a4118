#include "service/service_links.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace quorvex {
namespace {

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  bool operator==(const Origin&) const = default;
};

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

std::optional<std::string> Part(CURLU* url, CURLUPart part, unsigned int flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, flags) != CURLUE_OK || raw == nullptr) return std::nullopt;
  std::unique_ptr<char, CurlTextDeleter> text(raw);
  return std::string(text.get());
}

// Host names compare without regard to case; the characters are ASCII (OnlyUrlCharacters).
std::string AsciiLower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

// Browsers parse URLs by the WHATWG rules, libcurl by RFC 3986; they agree on URLs made of
// the characters RFC 3986 allows. Anything else (a "\" that a browser reads as "/", say)
// could make the two see different hosts.
bool OnlyUrlCharacters(const std::string& url) {
  static const std::string kAllowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=%";
  return std::all_of(url.begin(), url.end(), [](char c) { return kAllowed.find(c) != std::string::npos; });
}

std::optional<Origin> OriginOf(const std::string& text) {
  if (text.empty() || !OnlyUrlCharacters(text)) return std::nullopt;
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (url == nullptr || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  // user:password@ in front of a host is how look-alike links hide where they go.
  if (Part(url.get(), CURLUPART_USER) || Part(url.get(), CURLUPART_PASSWORD) || Part(url.get(), CURLUPART_OPTIONS))
    return std::nullopt;
  std::optional<std::string> scheme = Part(url.get(), CURLUPART_SCHEME);
  std::optional<std::string> host = Part(url.get(), CURLUPART_HOST);
  std::optional<std::string> port = Part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port || host->empty()) return std::nullopt;
  const std::string lower_scheme = AsciiLower(*scheme);
  if (lower_scheme != "http" && lower_scheme != "https") return std::nullopt;
  return Origin{lower_scheme, AsciiLower(*host), *port};
}

}  // namespace

std::vector<std::string> ServiceUrls(const CRemoteConfig& config) {
  return {config.loginURL, config.regURL,  config.connectURL, config.forgetURL,
          config.payURL,   config.helpURL, config.chatURL};
}

bool IsServiceLink(const std::string& url, const std::vector<std::string>& service_urls) {
  const std::optional<Origin> origin = OriginOf(url);
  if (!origin) return false;
  return std::any_of(service_urls.begin(), service_urls.end(),
                     [&](const std::string& service_url) { return OriginOf(service_url) == origin; });
}

}  // namespace quorvex
