// Member sets, tokens and status rules of the service API, and the libuv
// delivery of account results on the caller's thread.

#include <gtest/gtest.h>
#include <uv.h>

#include <thread>

#include "common/md5.h"
#include "common/payload.h"
#include "common/token.h"
#include "service/json_util.h"
#include "service/service_api.h"
#include "service/service_links.h"

namespace quorvex {
namespace {

// Pins down the JSON requests sent to the account service, the reading of its status codes, the
// links that may receive the user's credentials, and the thread on which an account result
// arrives. One fixed context supplies the time, device id and uuid, so the tests can compute the
// expected tokens and md5 values from the same inputs. The last test drives a real libuv loop and
// compares thread ids.
const RequestContext kContext{"1700000000", "0123456789abcdef0123456789abcdef", "UUID-1"};

// jsoncpp returns member names in sorted order, so the expected lists have to be alphabetical.
// Comparing whole lists also catches a member that was added by mistake.
std::vector<std::string> Members(const Json::Value& request) { return request.getMemberNames(); }

TEST(ServiceApiBuildTest, SignInMembersAndToken) {
  const Json::Value request = BuildSignInRequest("user@example.com", "secret", kContext);
  EXPECT_EQ(Members(request),
            (std::vector<std::string>{"deviceid", "email", "os", "password", "timestamp", "token", "uuid", "version"}));
  EXPECT_EQ(request["email"].asString(), "user@example.com");
  EXPECT_EQ(request["os"].asString(), "pc");
  EXPECT_EQ(request["version"].asString(), "2.0.2");
  EXPECT_EQ(request["timestamp"].asString(), "1700000000");
  EXPECT_EQ(request["token"].asString(), MakeToken({"user@example.com", "secret", "1700000000"}));
  // Equality covers names and values, so sign-up has to send exactly what sign-in sends, token
  // included.
  EXPECT_EQ(BuildSignUpRequest("user@example.com", "secret", kContext), request);
}

TEST(ServiceApiBuildTest, VerificationAndResetMembers) {
  const Json::Value code = BuildSendCodeRequest("user@example.com", kContext);
  EXPECT_EQ(Members(code),
            (std::vector<std::string>{"deviceid", "email", "os", "timestamp", "token", "type", "uuid", "version"}));
  // The type has to be a JSON number: the string "1" would fail here.
  EXPECT_TRUE(code["type"].isInt());
  EXPECT_EQ(code["type"].asInt(), 1);
  EXPECT_EQ(code["token"].asString(), MakeToken({"user@example.com", "1700000000"}));
  const Json::Value reset = BuildResetPasswordRequest("user@example.com", "123456", "new-secret", kContext);
  EXPECT_EQ(Members(reset), (std::vector<std::string>{"deviceid", "email", "os", "password", "timestamp", "token",
                                                      "type", "uuid", "vcode", "version"}));
  EXPECT_EQ(reset["type"].asInt(), 2);
  EXPECT_EQ(reset["vcode"].asString(), "123456");
  EXPECT_EQ(reset["password"].asString(), "new-secret");
  // The same token as for sending the code: the type, the code and the new password do not enter
  // it.
  EXPECT_EQ(reset["token"].asString(), MakeToken({"user@example.com", "1700000000"}));
}

TEST(ServiceApiBuildTest, ConnectRequestKeepsSessionValue) {
  std::string md5;
  const Json::Value connect = BuildConnectRequest(1, "user@example.com", "secret", "vip", md5, kContext);
  EXPECT_EQ(Members(connect), (std::vector<std::string>{"deviceid", "email", "md5", "os", "password", "serverid",
                                                        "timestamp", "token", "type", "uuid", "version"}));
  EXPECT_EQ(md5, Md5Hex("user@example.com1700000000"));
  EXPECT_EQ(connect["md5"].asString(), md5);
  EXPECT_EQ(connect["token"].asString(), MakeToken({"user@example.com", "vip", "1700000000"}));
  const RequestContext later{"1700000100", kContext.deviceid, kContext.uuid};
  const Json::Value disconnect = BuildConnectRequest(2, "user@example.com", "secret", "vip", md5, later);
  EXPECT_EQ(disconnect["md5"].asString(), Md5Hex("user@example.com1700000000"));  // kept value
  EXPECT_EQ(disconnect["type"].asInt(), 2);
  std::string none;
  // With no value kept from a connect, type 3 sends an empty md5 instead of making one.
  EXPECT_EQ(BuildConnectRequest(3, "u", "p", "1", none, later)["md5"].asString(), "");
  EXPECT_EQ(DefaultServerId("free"), "free");
  EXPECT_EQ(DefaultServerId("vip"), "vip");
  EXPECT_EQ(DefaultServerId(""), "vip");
}

// The same code can count differently per request: 2 is a failure for sign-up and for sending a
// code, but not for sign-in. A change to one request's rule must not leak into the others.
TEST(ServiceApiBuildTest, StatusRulesPerRequest) {
  struct Case {
    AccountRequest request;
    int32_t code;
    bool failure;
  } cases[] = {
      {AccountRequest::kSignIn, -1, true},       {AccountRequest::kSignIn, 0, true},
      {AccountRequest::kSignIn, 1, false},       {AccountRequest::kSignIn, 2, false},
      {AccountRequest::kSignUp, 2, true},        {AccountRequest::kSignUp, 1, false},
      {AccountRequest::kSendCode, 2, true},      {AccountRequest::kSendCode, 3, false},
      {AccountRequest::kResetPassword, 0, true}, {AccountRequest::kResetPassword, 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsFailureStatus(c.request, c.code), c.failure) << c.code;
  EXPECT_STREQ(NetworkFailureText(AccountRequest::kSignIn), "Check the network and re-login!");
  EXPECT_STREQ(NetworkFailureText(AccountRequest::kSignUp), "Check the network and re-register!");
  EXPECT_STREQ(NetworkFailureText(AccountRequest::kSendCode), "Check the network and resend!");
  EXPECT_STREQ(NetworkFailureText(AccountRequest::kResetPassword), "Check the network and resend!");
  // A message in the reply wins over the fixed texts; with code -1 and an empty reply, the
  // request's own network text is shown.
  EXPECT_EQ(FailureText(AccountRequest::kSignIn, TaskResult{0, R"({"status":0,"message":"Wrong"})"}), "Wrong");
  EXPECT_EQ(FailureText(AccountRequest::kSignIn, TaskResult{-1, ""}), "Check the network and re-login!");
}

TEST(ServiceApiBuildTest, WebHandOffParameter) {
  // Only the origin of this entry matters: its path is /login, yet /pay on the same host is
  // accepted below.
  const std::vector<std::string> service = {"https://x/login"};
  const std::string plain = WebHandOffUrl("https://x/pay", "a@b.c", "pw", service);
  // The prefix is 16 characters long, so substr(16) below leaves just the encrypted value. The
  // check is an ASSERT because substr would throw on a shorter string, such as the empty one
  // returned for a refused page.
  ASSERT_EQ(plain.rfind("https://x/pay?e=", 0), 0u);
  Json::Value hand_off;
  ASSERT_TRUE(ParseJsonObject(DecryptPayload(plain.substr(16)), hand_off));
  EXPECT_EQ(hand_off.getMemberNames(),
            (std::vector<std::string>{"deviceid", "email", "os", "password", "uuid", "version"}));
  EXPECT_EQ(hand_off["email"].asString(), "a@b.c");
  EXPECT_EQ(hand_off["password"].asString(), "pw");
  EXPECT_EQ(WebHandOffUrl("https://x/p?a=1", "a", "b", service).find("https://x/p?a=1?e="), 0u);  // the service's pages read "?e=" as they come
  // The password never goes to a page of anyone else.
  EXPECT_EQ(WebHandOffUrl("https://ads.example/p?a=1", "a", "b", service), "");
  EXPECT_EQ(WebHandOffUrl("", "a", "b", service), "");
  // With no service URLs known, no page qualifies, so the credentials stay here.
  EXPECT_EQ(WebHandOffUrl("https://x/pay", "a", "b", {}), "");
}

// Which links count as the service's own pages, with the service's URLs of a remote
// configuration (some members empty, as absent ones read).
TEST(ServiceLinkTest, OnlyTheServicesOwnOriginsCount) {
  // The login, pay and chat URLs each lend an origin. The main and download URLs are filled in as
  // well, so that the last rows can show that they lend none.
  CRemoteConfig config;
  config.loginURL = "https://service.example/api/login";
  config.payURL = "https://www.service.example/pay";
  config.chatURL = "http://chat.service.example:8080/chat";
  config.mainURL = {"https://files.example/main.dat"};
  config.downloadURL = "https://cdn.example/update/";
  const std::vector<std::string> service = ServiceUrls(config);
  struct Case {
    const char* url;
    bool own;
  };
  // Scheme, host and port have to match one service URL together. The www host passes because
  // payURL names it, while sub.service.example fails: subdomains are not implied. Port 443 equals
  // the https default, but the chat host without :8080 means port 80 and is refused.
  const Case cases[] = {
      {"https://service.example/help", true},
      {"https://SERVICE.Example/help", true},
      {"HTTPS://service.example/help", true},
      {"https://service.example:443/help", true},
      {"https://www.service.example/pay?plan=1#top", true},
      {"http://chat.service.example:8080/live", true},
      // look-alike and other hosts
      {"https://service.example.evil/pay", false},
      {"https://evilservice.example/pay", false},
      {"https://sub.service.example/pay", false},
      {"https://service.example./pay", false},
      {"https://evil.example/service.example/pay", false},
      {"https://evil.example/?next=https://service.example/", false},
      // another port or scheme on a service host
      {"https://service.example:8443/pay", false},
      {"http://service.example/pay", false},
      {"http://chat.service.example/live", false},
      {"ftp://service.example/pay", false},
      // user information and characters that browsers read otherwise
      {"https://service.example@evil.example/pay", false},
      {"https://user:pw@service.example/pay", false},
      {"https://evil.example\\@service.example/", false},
      {"https://service.example\\@evil.example/", false},
      {"https://service.example\\.evil.example/", false},
      {"https://evil.example#@service.example/", false},
      {"https://evil.example?@service.example/", false},
      {"https://service.example%2Eevil.example/", false},
      {"https://service.example /pay", false},
      {"https://service.example\t/pay", false},
      {"https://s\xc3\xa9rvice.example/pay", false},
      {"//service.example/pay", false},
      {"service.example/pay", false},
      {"", false},
      // the mirrors and the download location are no pages of the service
      {"https://files.example/main.dat", false},
      {"https://cdn.example/update/", false},
  };
  for (const Case& row : cases) EXPECT_EQ(IsServiceLink(row.url, service), row.own) << row.url;
  // An empty configuration lends no origin, so even a link accepted above is refused.
  EXPECT_FALSE(IsServiceLink("https://service.example/help", ServiceUrls(CRemoteConfig{})));
}

TEST(AccountRequestTest, ResultArrivesOnCallerThread) {
  uv_loop_t loop;
  ASSERT_EQ(uv_loop_init(&loop), 0);
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id worker;
  std::thread::id handler;
  int32_t code = 0;
  for (int round = 0; round < 20; ++round) {  // the async and after-work order varies
    // Cleared each round, so that a handler that never ran cannot pass on the 7 left by the round
    // before.
    code = 0;
    // Nothing here calls uv_run, and the result is checked right after this call, so the call
    // itself has to run the loop until the handler is done. The lambdas may capture locals by
    // reference for the same reason.
    RunAccountRequest(
        &loop,
        [&] {
          worker = std::this_thread::get_id();
          auto result = std::make_unique<TaskResult>();
          result->code = 7;
          return result;
        },
        [&](std::unique_ptr<TaskResult> result) {
          handler = std::this_thread::get_id();
          code = result->code;
        });
    // Ends the test at the first lost result; the thread ids below mean something only once both
    // lambdas have run.
    ASSERT_EQ(code, 7) << "round " << round;
    EXPECT_EQ(handler, caller);
    EXPECT_NE(worker, caller);
  }
  // libuv answers UV_EBUSY while a handle or request is still open, so 0 shows that the 20 rounds
  // left nothing behind on the loop.
  EXPECT_EQ(uv_loop_close(&loop), 0);
}

}  // namespace
}  // namespace quorvex
