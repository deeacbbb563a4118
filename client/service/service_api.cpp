/*
 * Builds the service's JSON requests, sends them sealed over HTTP and runs them off the calling
 * thread. A builder's object goes through SendServiceRequest, whose TaskResult holds the service's
 * own status and the decrypted document; IsFailureStatus and FailureText then interpret that pair
 * for the request at hand. For background running, a worker leaves the result in a shared
 * AccountRequestState under its mutex and wakes the loop, and the loop thread hands it to the
 * caller's handler.
 */
#include "service/service_api.h"

#include <uv.h>

#include <ctime>
#include <mutex>

#include "common/md5.h"
#include "common/payload.h"
#include "common/text.h"
#include "common/token.h"
#include "service/device_identity.h"
#include "service/http_client.h"
#include "service/json_util.h"
#include "service/service_links.h"

namespace quorvex {
namespace {

constexpr int kStatusLowest = 200;
constexpr int kStatusHighest = 300;  // 300 itself still counts as an answer

// The timestamp sent here comes from the same context that the builders hash into the token, so
// one context must serve the whole request.
void AddCommonMembers(Json::Value& request, const RequestContext& context) {
  request["timestamp"] = context.timestamp;
  request["os"] = "pc";
  request["version"] = kClientVersion;
  request["deviceid"] = context.deviceid;
  request["uuid"] = context.uuid;
}

// The token is made from the converted email and password, the same bytes that are sent, followed
// by the timestamp. Hashing the UTF-8 forms instead would give another token whenever the
// conversion changes a character.
Json::Value BuildCredentialRequest(const std::string& email, const std::string& password,
                                   const RequestContext& context) {
  const std::string ansi_email = Utf8ToAnsi(email);
  const std::string ansi_password = Utf8ToAnsi(password);
  Json::Value request(Json::objectValue);
  request["email"] = ansi_email;
  request["password"] = ansi_password;
  AddCommonMembers(request, context);
  request["token"] = MakeToken({ansi_email, ansi_password, context.timestamp});
  return request;
}

}  // namespace

RequestContext CurrentRequestContext() {
  return {std::to_string(static_cast<long long>(std::time(nullptr))), DeviceId(), MachineUuid()};
}

Json::Value BuildSignInRequest(const std::string& email, const std::string& password, const RequestContext& context) {
  return BuildCredentialRequest(email, password, context);
}

Json::Value BuildSignUpRequest(const std::string& email, const std::string& password, const RequestContext& context) {
  return BuildCredentialRequest(email, password, context);
}

Json::Value BuildSendCodeRequest(const std::string& email, const RequestContext& context) {
  const std::string ansi_email = Utf8ToAnsi(email);
  Json::Value request(Json::objectValue);
  request["type"] = 1;
  request["email"] = ansi_email;
  AddCommonMembers(request, context);
  request["token"] = MakeToken({ansi_email, context.timestamp});
  return request;
}

// Type 2 sets this apart from the type 1 of BuildSendCodeRequest. The code is sent as given,
// without conversion, and the token covers only email and timestamp, not the code or the new
// password.
Json::Value BuildResetPasswordRequest(const std::string& email, const std::string& vcode, const std::string& password,
                                      const RequestContext& context) {
  const std::string ansi_email = Utf8ToAnsi(email);
  Json::Value request(Json::objectValue);
  request["type"] = 2;
  request["email"] = ansi_email;
  request["vcode"] = vcode;
  request["password"] = Utf8ToAnsi(password);
  AddCommonMembers(request, context);
  request["token"] = MakeToken({ansi_email, context.timestamp});
  return request;
}

Json::Value BuildConnectRequest(int mode, const std::string& email, const std::string& password,
                                const std::string& serverid, std::string& md5, const RequestContext& context) {
  const std::string ansi_email = Utf8ToAnsi(email);
  if (mode == 1) md5 = Md5Hex(ansi_email + context.timestamp);
  Json::Value request(Json::objectValue);
  request["type"] = mode;
  request["email"] = ansi_email;
  request["password"] = Utf8ToAnsi(password);
  request["serverid"] = serverid;
  request["md5"] = md5;
  AddCommonMembers(request, context);
  request["token"] = MakeToken({ansi_email, serverid, context.timestamp});
  return request;
}

// The comparison is exact, so an empty group or "Free" also gives "vip".
std::string DefaultServerId(const std::string& account_group) { return account_group == "free" ? "free" : "vip"; }

// The result starts with code -1 and no message, and each early return hands back that state;
// callers therefore see one kind of network failure whichever step stopped.
TaskResult SendServiceRequest(const std::string& url, const Json::Value& request, const std::string& pinned) {
  TaskResult result;
  const std::string body = EncryptPayload(StyledJson(request));
  CHttpClient client;
  if (!client.Init()) return result;
  client.PinAddresses(pinned);
  client.SetPostBody(body);
  std::string response;
  const int status = client.Perform(url, CHttpClient::kPost, "", response);
  if (status < kStatusLowest || status > kStatusHighest || response.empty()) return result;
  const std::string document_text = DecryptPayload(response);
  Json::Value document;
  if (!ParseJsonObject(document_text, document)) return result;
  // From here the code is the document's own status, not the HTTP one. A document without a status
  // gives 0, which IsFailureStatus counts as a failure.
  result.code = static_cast<int32_t>(JsonInteger(document, "status"));
  result.message = document_text;
  return result;
}

// Code 2 is the one that depends on the request: it passes for a sign-in and fails for the other
// three.
bool IsFailureStatus(AccountRequest request, int32_t code) {
  if (code == -1 || code == 0) return true;
  return code == 2 && request != AccountRequest::kSignIn;
}

const char* NetworkFailureText(AccountRequest request) {
  switch (request) {
    case AccountRequest::kSignIn:
      return "Check the network and re-login!";
    case AccountRequest::kSignUp:
      return "Check the network and re-register!";
    case AccountRequest::kSendCode:
    case AccountRequest::kResetPassword:
      return "Check the network and resend!";
  }
  return "";
}

// For codes other than -1 the message is expected to be the response document; text that does not
// parse gives an empty string.
std::string FailureText(AccountRequest request, const TaskResult& result) {
  if (result.code == -1) return NetworkFailureText(request);
  Json::Value document;
  if (!ParseJsonObject(result.message, document)) return {};
  return JsonText(document, "message");
}

// The link check comes before the password is put into the object. The suffix is added unchanged,
// so a page ending in "?a=1" becomes "?a=1?e=" and the sealed text.
std::string WebHandOffUrl(const std::string& page_url, const std::string& email, const std::string& password,
                          const std::vector<std::string>& service_urls) {
  if (!IsServiceLink(page_url, service_urls)) return "";
  Json::Value hand_off(Json::objectValue);
  hand_off["email"] = Utf8ToAnsi(email);
  hand_off["password"] = Utf8ToAnsi(password);
  hand_off["os"] = "pc";
  hand_off["version"] = kClientVersion;
  hand_off["deviceid"] = DeviceId();
  hand_off["uuid"] = MachineUuid();
  // The service's pages read "?e=" as it comes, also after a query of their own.
  return page_url + "?e=" + EncryptPayload(StyledJson(hand_off));
}

namespace {

// State of one account request, shared by the worker and the loop thread.
struct AccountRequestState {
  uv_async_t async{};
  uv_work_t work_request{};
  AccountWork work;
  AccountResultHandler on_result;
  std::mutex mutex;
  std::unique_ptr<TaskResult> pending;  // set by the worker, taken by the loop thread
  bool owned_by_loop = false;           // allocated by StartAccountRequest, freed on close

  // Moving pending out under the lock makes a second call find nothing, so OnAsync and OnAfterWork
  // can both call this and the handler still runs once. The handler is called after the lock is
  // released and so never holds up the worker.
  void Deliver() {
    std::unique_ptr<TaskResult> result;
    {
      std::lock_guard<std::mutex> lock(mutex);
      result = std::move(pending);
    }
    if (result && on_result) on_result(std::move(result));
  }
};

// libuv uses the handle until its close callback, so a heap-allocated state can be freed no
// earlier than here.
void OnClosed(uv_handle_t* handle) { delete static_cast<AccountRequestState*>(handle->data); }

void OnAsync(uv_async_t* handle) { static_cast<AccountRequestState*>(handle->data)->Deliver(); }

// Normally runs on a pool thread, so it must not call the handler itself. Empty work or a null
// result becomes a TaskResult with code -1, which means the handler gets a record in either case.
void OnWork(uv_work_t* request) {
  auto* state = static_cast<AccountRequestState*>(request->data);
  std::unique_ptr<TaskResult> result = state->work ? state->work() : nullptr;
  if (!result) result = std::make_unique<TaskResult>();
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->pending = std::move(result);
  }
  // Sent only after pending is set, or the loop could wake and find nothing. This is the libuv
  // call that may be made from another thread.
  uv_async_send(&state->async);
}

void OnAfterWork(uv_work_t* request, int /*status*/) {
  auto* state = static_cast<AccountRequestState*>(request->data);
  // libuv may run this before the async callback in the same loop pass (both ride on the
  // loop's async wake-up); closing the handle would then drop the result. Deliver it here
  // in that case, still on the loop's thread, then close the handle so the loop can end.
  state->Deliver();
  // An open async handle keeps uv_run from returning. RunAccountRequest's state is on the stack
  // and needs no callback; StartAccountRequest's state is deleted by OnClosed.
  uv_close(reinterpret_cast<uv_handle_t*>(&state->async), state->owned_by_loop ? &OnClosed : nullptr);
}

}  // namespace

// The state can live on the stack because uv_run returns only once the handle is closed. Other
// active handles on the same loop would prolong the wait too.
void RunAccountRequest(uv_loop_t* loop, AccountWork work, AccountResultHandler on_result) {
  AccountRequestState state;
  state.work = std::move(work);
  state.on_result = std::move(on_result);
  state.async.data = &state;
  state.work_request.data = &state;
  uv_async_init(loop, &state.async, &OnAsync);
  if (uv_queue_work(loop, &state.work_request, &OnWork, &OnAfterWork) != 0) {
    // No thread pool: run it here, the handler still runs on this thread.
    OnWork(&state.work_request);
    OnAfterWork(&state.work_request, 0);
  }
  uv_run(loop, UV_RUN_DEFAULT);
}

void StartAccountRequest(uv_loop_t* loop, AccountWork work, AccountResultHandler on_result) {
  auto* state = new AccountRequestState;
  state->owned_by_loop = true;
  state->work = std::move(work);
  state->on_result = std::move(on_result);
  state->async.data = state;
  state->work_request.data = state;
  uv_async_init(loop, &state->async, &OnAsync);
  // If queueing fails, the work blocks the caller and on_result runs before this function returns,
  // so the caller must be ready for its handler before calling.
  if (uv_queue_work(loop, &state->work_request, &OnWork, &OnAfterWork) != 0) {
    OnWork(&state->work_request);
    OnAfterWork(&state->work_request, 0);
  }
}

}  // namespace quorvex
