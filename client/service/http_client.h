#pragma once
// CHttpClient: the client's only way to talk HTTP. One libcurl easy handle, one
// request at a time, created on the calling thread's stack for one operation.
// Certificate and host-name verification are always on; QUORVEX_CA_BUNDLE names a CA file to
// trust instead of the system bundle. libcurl's verbose output goes to stderr only with
// QUORVEX_DEBUG=1.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef void CURL;
struct curl_slist;

namespace quorvex {

// libcurl's global set-up and tear-down, once per process around every use.
void HttpGlobalInit();
void HttpGlobalCleanup();

class CHttpClient {
 public:
  enum Method { kPost = 0, kGet = 1 };

  CHttpClient() = default;
  ~CHttpClient();
  CHttpClient(const CHttpClient&) = delete;
  CHttpClient& operator=(const CHttpClient&) = delete;

  bool Init();
  void SetTimeouts(long total_seconds, long connect_seconds);
  // "host:port" of an HTTP proxy, tunnelled with CONNECT for every scheme.
  void SetProxy(const std::string& address);
  // Connects to these addresses for a host instead of looking its name up ("HOST:PORT:ADDR[,ADDR]"
  // as libcurl's resolve list): a connect whose kill switch lets out only the service's
  // addresses must reach exactly those, with no name lookup that the block would stop.
  void PinAddresses(const std::string& entry);
  // Switches the request to POST when `body` is not empty; `body` must outlive Perform.
  void SetPostBody(const std::string& body);
  // Returns the HTTP status (0 when none). `response` receives the body on success, else
  // libcurl's error text, or "InitLibCurl is not invoked" without a handle. A non-empty
  // `save_path` also receives a copy of the body (old file deleted, folder created first).
  int Perform(const std::string& url, int method, const std::string& save_path, std::string& response);
  void Close();

  const std::string& ResponseHeaders() const { return headers_; }
  const std::string& ErrorText() const { return error_; }

  // The header lines sent for `url`, in order: the Host header is taken from the
  // URL without surrounding blanks, and only when it holds "://".
  static std::vector<std::string> RequestHeaderLines(const std::string& url);

  // GET `url` straight into the file at `path` with its own handle; true only when the
  // transfer succeeded with a status of 200 to 399. The file may hold a partial body after a
  // failure; callers delete it.
  static bool DownloadToFile(const std::string& url, const std::string& path);

  // Called during a download with the announced size (0 when the server sends none) and the
  // bytes received so far; returning false aborts the transfer.
  using DownloadProgress = std::function<bool(std::int64_t total, std::int64_t received)>;
  // The same for files of the installation: only http and https, also across redirects;
  // answers of 400 and above fail at once; a transfer that stalls (under one byte a second
  // for a minute) is abandoned rather than left hanging.
  static bool DownloadToFile(const std::string& url, const std::string& path, const DownloadProgress& progress);

 private:
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  bool Transfer(const std::string& url, int method);

  std::string headers_;
  std::string body_;
  CURL* handle_ = nullptr;
  curl_slist* pinned_ = nullptr;
  std::string error_;
  std::string save_path_;
};

}  // namespace quorvex
