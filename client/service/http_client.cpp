/*
 * Runs blocking HTTP requests through libcurl in two ways. A CHttpClient object keeps one handle:
 * Init creates it, the setters adjust it and do nothing before that, and Perform runs the transfer
 * while callbacks gather headers and body into the object. The static downloads use a handle of
 * their own and write straight to disk, sharing only the certificate settings and the preparation
 * of the target path. Init starts from a fresh handle, so proxy, pinned addresses, timeouts and
 * POST body must be set after it.
 */
#include "service/http_client.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>

#include "common/files.h"
#include "common/settings.h"
#include "common/text.h"

namespace quorvex {
namespace {

constexpr long kDefaultTotalSeconds = 30;
constexpr long kDefaultConnectSeconds = 30;
constexpr char kUserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/56.0.2924.76 Safari/537.36)";

void ApplyTrust(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string bundle = CaBundlePath();
  // libcurl copies string options, so `bundle` may go out of scope before the transfer.
  if (!bundle.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, bundle.c_str());
  curl_easy_setopt(handle, CURLOPT_VERBOSE, DebugEnabled() ? 1L : 0L);
}

// Both writers open the target in append mode, so an old file must go first or the new body would
// be added to its end.
void PrepareSavePath(const std::string& path) {
  if (path.empty()) return;
  DeleteFileAt(path);
  const std::string folder = FolderOf(path);
  if (!folder.empty()) CreateFolders(folder);
}

// libcurl passes a size of 1, so the item count equals the byte count; a short write makes it
// abort the transfer.
size_t AppendToFile(char* data, size_t size, size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

}  // namespace

void HttpGlobalInit() { curl_global_init(CURL_GLOBAL_ALL); }
void HttpGlobalCleanup() { curl_global_cleanup(); }

CHttpClient::~CHttpClient() { Close(); }

bool CHttpClient::Init() {
  error_.clear();
  // A repeated Init drops the previous handle and its pinned addresses instead of leaking them.
  Close();
  handle_ = curl_easy_init();
  if (handle_ == nullptr) return false;
  ApplyTrust(handle_);
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &CHttpClient::OnBody);
  // The handle keeps this raw pointer for the callbacks, so the object must stay where it is while
  // the handle lives.
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &CHttpClient::OnHeader);
  curl_easy_setopt(handle_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(handle_, CURLOPT_HEADER, 0L);
  curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 1L);
  SetTimeouts(kDefaultTotalSeconds, kDefaultConnectSeconds);
  return true;
}

void CHttpClient::SetTimeouts(long total_seconds, long connect_seconds) {
  if (handle_ == nullptr) return;
  // Without this, libcurl may use SIGALRM to time out name lookups, which does not work well with
  // several threads.
  curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle_, CURLOPT_TIMEOUT, total_seconds);
  curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT, connect_seconds);
}

void CHttpClient::SetProxy(const std::string& address) {
  if (handle_ == nullptr) return;
  curl_easy_setopt(handle_, CURLOPT_PROXY, address.c_str());
  curl_easy_setopt(handle_, CURLOPT_PROXYTYPE, CURLPROXY_HTTP);
  // https is tunnelled through a proxy anyway; this extends CONNECT to plain http.
  curl_easy_setopt(handle_, CURLOPT_HTTPPROXYTUNNEL, 1L);
}

void CHttpClient::SetPostBody(const std::string& body) {
  if (handle_ == nullptr || body.empty()) return;
  curl_easy_setopt(handle_, CURLOPT_POST, 1L);
  curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, body.c_str());
  // libcurl keeps only the pointer to the body; the explicit length lets it hold zero bytes.
  curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
}

int CHttpClient::Perform(const std::string& url, int method, const std::string& save_path, std::string& response) {
  save_path_ = save_path;
  PrepareSavePath(save_path_);
  std::string target = url;
  if (target.find("http://") == std::string::npos && target.find("https://") == std::string::npos)
    target = "http://" + target;
  if (handle_ == nullptr) {
    response = "InitLibCurl is not invoked";
    return 0;
  }
  const bool ok = Transfer(target, method);
  long status = 0;
  // Read after a failed transfer too: a body cut off after a 200 still returns 200, with the error
  // text in `response`.
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
  response = ok ? body_ : error_;
  return static_cast<int>(status);
}

bool CHttpClient::Transfer(const std::string& url, int method) {
  headers_.clear();
  body_.clear();
  curl_slist* header_list = nullptr;
  for (const std::string& line : RequestHeaderLines(url)) header_list = curl_slist_append(header_list, line.c_str());
  curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, header_list);
  // This is what makes libcurl unpack compressed answers; the Accept-Encoding line in the header
  // list only replaces the one libcurl would send.
  curl_easy_setopt(handle_, CURLOPT_ACCEPT_ENCODING, "gzip");
  // kGet overrides an earlier SetPostBody. kPost changes nothing here: the POST itself comes from
  // SetPostBody.
  if (method == kGet) curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
  const CURLcode code = curl_easy_perform(handle_);
  if (code != CURLE_OK) error_ = curl_easy_strerror(code);
  // The handle holds a pointer to the list, so it is detached before the list is freed; a later
  // transfer would otherwise read freed memory.
  curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(header_list);
  return code == CURLE_OK;
}

std::vector<std::string> CHttpClient::RequestHeaderLines(const std::string& url) {
  std::string host;
  const std::string trimmed = TrimBlanks(url);
  const size_t scheme_end = trimmed.find("://");
  if (scheme_end != std::string::npos) {
    const size_t host_start = scheme_end + 3;
    const size_t host_end = trimmed.find('/', host_start);
    host = trimmed.substr(host_start, host_end == std::string::npos ? std::string::npos : host_end - host_start);
  }
  std::vector<std::string> lines = {"Accept: */*", std::string("User-Agent: ") + kUserAgent,
                                    "Accept-Encoding: gzip, deflate"};
  if (!host.empty()) lines.push_back("Host: " + host);
  lines.push_back("Connection: Keep-Alive");
  return lines;
}

// The handle refers to the pinned list, so it is cleaned up first. Both pointers are reset, which
// lets Init, callers and the destructor call this repeatedly.
void CHttpClient::Close() {
  if (handle_ != nullptr) curl_easy_cleanup(handle_);
  handle_ = nullptr;
  curl_slist_free_all(pinned_);
  pinned_ = nullptr;
}

void CHttpClient::PinAddresses(const std::string& entry) {
  if (handle_ == nullptr || entry.empty()) return;
  pinned_ = curl_slist_append(pinned_, entry.c_str());
  // Entries add up over several calls. The option is set each time because the first append
  // creates the list head.
  curl_easy_setopt(handle_, CURLOPT_RESOLVE, pinned_);
}

size_t CHttpClient::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* client = static_cast<CHttpClient*>(self);
  const size_t bytes = size * count;
  client->body_.append(data, bytes);
  if (!client->save_path_.empty()) {
    // Opened and closed for every chunk, so a partly received file is always complete on disk
    // up to the last chunk; a file that cannot be opened is skipped.
    if (FILE* file = std::fopen(client->save_path_.c_str(), "ab")) {
      std::fwrite(data, 1, bytes, file);
      std::fclose(file);
    }
  }
  // Any other count would abort the transfer, so trouble with the copy on disk does not fail the
  // request: body_ still has everything.
  return bytes;
}

// Called for each header line, including those of redirect answers, so headers_ can hold several
// header blocks.
size_t CHttpClient::OnHeader(char* data, size_t size, size_t count, void* self) {
  static_cast<CHttpClient*>(self)->headers_.append(data, size * count);
  return size * count;
}

namespace {

constexpr long kStallBytesPerSecond = 1;
constexpr long kStallSeconds = 60;

// A non-zero result tells libcurl to abort, so the callback's true (go on) maps to 0.
int OnTransferInfo(void* progress, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  const auto& report = *static_cast<const CHttpClient::DownloadProgress*>(progress);
  return report(static_cast<std::int64_t>(total), static_cast<std::int64_t>(received)) ? 0 : 1;
}

// `progress` also selects the stricter rules below; null gives the plain download. The file is
// opened before any network use, so an unwritable path fails early, and the unique_ptr closes it
// on every return.
bool DownloadWith(const std::string& url, const std::string& path, const CHttpClient::DownloadProgress* progress) {
  PrepareSavePath(path);
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "ab"), &std::fclose);
  if (!file) return false;
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return false;
  ApplyTrust(handle);
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_HEADER, 0L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendToFile);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, file.get());
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  if (progress != nullptr) {
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Stops before an error page's body is written to the file; the plain download writes it and
    // relies on the status check at the end.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    // No total time limit is set, so a large file may take as long as it needs while bytes keep
    // arriving.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &OnTransferInfo);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, progress);
  }
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  const CURLcode code = curl_easy_perform(handle);
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(handle);
  // Buffered bytes may fail to reach a full disk only now, so the flush result counts towards
  // success; closing the file later would hide it.
  const bool flushed = std::fflush(file.get()) == 0;
  return code == CURLE_OK && flushed && status >= 200 && status <= 399;
}

}  // namespace

bool CHttpClient::DownloadToFile(const std::string& url, const std::string& path) {
  return DownloadWith(url, path, nullptr);
}

bool CHttpClient::DownloadToFile(const std::string& url, const std::string& path, const DownloadProgress& progress) {
  // The transfer ends before this returns, so lending the callback by pointer is enough.
  return DownloadWith(url, path, &progress);
}

}  // namespace quorvex
