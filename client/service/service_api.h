#pragma once
// The service API: request member sets with their tokens, the sealed POST, the
// status rules per request, and account requests run as libuv thread-pool work whose
// results are delivered on the caller's thread.

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "service/service_records.h"

typedef struct uv_loop_s uv_loop_t;

namespace quorvex {

enum class AccountRequest { kSignIn, kSignUp, kSendCode, kResetPassword };

// Values taken once per request.
struct RequestContext {
  std::string timestamp;  // whole seconds since 1970 UTC, decimal
  std::string deviceid;
  std::string uuid;
};
// The clock now, DeviceId() and MachineUuid().
RequestContext CurrentRequestContext();

// Member sets (email and password as typed, UTF-8; converted to the locale's character set
// here, which stands for the ANSI code page).
Json::Value BuildSignInRequest(const std::string& email, const std::string& password, const RequestContext& context);
Json::Value BuildSignUpRequest(const std::string& email, const std::string& password, const RequestContext& context);
Json::Value BuildSendCodeRequest(const std::string& email, const RequestContext& context);
Json::Value BuildResetPasswordRequest(const std::string& email, const std::string& vcode, const std::string& password,
                                      const RequestContext& context);
// Connection request: `mode` 1 connect, 2 disconnect, 3 report an unusable server. For mode 1
// `md5` is set to MD5(email + timestamp); modes 2 and 3 send the kept value.
Json::Value BuildConnectRequest(int mode, const std::string& email, const std::string& password,
                                const std::string& serverid, std::string& md5, const RequestContext& context);
// The serverid sent when the user chose none: "vip" unless the account's group is "free".
std::string DefaultServerId(const std::string& account_group);

// Seals the styled request and POSTs it; code -1 for a status outside 200..300, an empty
// body or a document that does not open and parse; else `status` and the document.
// `pinned`: addresses to use for the URL's host (CHttpClient::PinAddresses), or empty.
TaskResult SendServiceRequest(const std::string& url, const Json::Value& request, const std::string& pinned = "");

// Per-request status rules.
bool IsFailureStatus(AccountRequest request, int32_t code);  // -1 counts as failure too
const char* NetworkFailureText(AccountRequest request);
// The `message` of a failure document, or the network text for -1.
std::string FailureText(AccountRequest request, const TaskResult& result);

// Web hand-off: the sealed styled object of email, password, os, version, deviceid
// and uuid appended after "?e=". The object carries the password, so only the service's own
// pages get it (IsServiceLink with `service_urls`, see service_links.h): for any other URL
// the result is "".
std::string WebHandOffUrl(const std::string& page_url, const std::string& email, const std::string& password,
                          const std::vector<std::string>& service_urls);

// Runs `work` on the loop's thread pool and `on_result` on the calling thread, which waits
// inside uv_run meanwhile. One request at a time per loop: the window waits for each answer
// before it lets the user send another.
using AccountWork = std::function<std::unique_ptr<TaskResult>()>;
using AccountResultHandler = std::function<void(std::unique_ptr<TaskResult>)>;
void RunAccountRequest(uv_loop_t* loop, AccountWork work, AccountResultHandler on_result);
// The same request without waiting: the caller's own event loop runs `loop` (a window keeps
// painting meanwhile) and `on_result` runs inside one of those runs.
void StartAccountRequest(uv_loop_t* loop, AccountWork work, AccountResultHandler on_result);

}  // namespace quorvex
