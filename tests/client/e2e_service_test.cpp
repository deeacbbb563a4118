// Every request against the demo subscription service over real HTTPS: status
// paths of the table, and the -1 paths (service down, untrusted certificate, empty body,
// unsealed or unparsable body).

#include <gtest/gtest.h>

#include "common/md5.h"
#include "common/payload.h"
#include "common/token.h"
#include "service/http_client.h"
#include "service/json_util.h"
#include "service/service_api.h"
#include "service/vmess_link.h"
#include "test_support.h"

namespace quorvex {
namespace {

// Sends the requests made by the Build functions through SendServiceRequest to a demo service and
// checks the TaskResult that comes back: its code is the status of the answer, or -1 when no
// usable answer arrived, and its message holds the JSON document that the record readers take
// apart. The service and its accounts are shared by the suite, so changes made by one test are
// visible to later ones. Tests that register or change an account therefore use addresses of their
// own and leave the fixed demo accounts alone.
class ServiceApiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HttpGlobalInit();
    data_folder_ = new test::TempFolder("data");
    // These accounts differ only in their reply hook, which makes the service spoil its answer to
    // an otherwise valid sign-in. HookedReplies is the test that signs in with them.
    const std::string data = test::DataWithAccounts(
        data_folder_->Path(),
        {R"({"email": "http300@hooks.test", "password": "hook-pass", "group": "free", "reply": {"http": 300}})",
         R"({"email": "empty@hooks.test", "password": "hook-pass", "group": "free", "reply": {"body": "empty"}})",
         R"({"email": "plain@hooks.test", "password": "hook-pass", "group": "free", "reply": {"body": "plain"}})",
         R"({"email": "garbage@hooks.test", "password": "hook-pass", "group": "free", "reply": {"body": "garbage"}})",
         R"({"email": "http500@hooks.test", "password": "hook-pass", "group": "free", "reply": {"http": 500}})"});
    service_ = new test::DemoService();
    ASSERT_TRUE(service_->Start(data, {"--ss-server", "127.0.0.1:18388:aes-256-cfb:loopback-secret"}));
  }
  static void TearDownTestSuite() {
    // The service goes first, because the data it was started with lies in the folder.
    delete service_;
    delete data_folder_;
  }
  void SetUp() override { ca_ = std::make_unique<test::ScopedEnv>("QUORVEX_CA_BUNDLE", test::Certificates().ca); }

  static std::string Url(const char* route) { return service_->Url(std::string("/api/") + route); }
  // Takes a fresh request context for every call, since the service refuses a request whose
  // timestamp is too old.
  static TaskResult SignIn(const std::string& email, const std::string& password) {
    return SendServiceRequest(Url("login"), BuildSignInRequest(email, password, CurrentRequestContext()));
  }
  static Json::Value Document(const TaskResult& result) {
    Json::Value document;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. After a failed parse the caller carries on, and its own checks
    // report the rest.
    EXPECT_TRUE(ParseJsonObject(result.message, document)) << result.message;
    return document;
  }

  static test::TempFolder* data_folder_;
  static test::DemoService* service_;
  std::unique_ptr<test::ScopedEnv> ca_;
};
test::TempFolder* ServiceApiTest::data_folder_ = nullptr;
test::DemoService* ServiceApiTest::service_ = nullptr;

TEST_F(ServiceApiTest, SignInSuccessCarriesAccountResponse) {
  const TaskResult result = SignIn(test::kPremiumEmail, test::kPremiumPassword);
  ASSERT_EQ(result.code, 1) << result.message;
  // The meaning of a code depends on the kind of request, so the kind is passed along with it.
  EXPECT_FALSE(IsFailureStatus(AccountRequest::kSignIn, result.code));
  const Json::Value document = Document(result);
  const CAccountInfo info = ReadAccountInfo(document);
  EXPECT_EQ(info.email, test::kPremiumEmail);
  EXPECT_EQ(info.group, "vip");
  EXPECT_EQ(info.expires, "2099-12-31 23:59:59");
  EXPECT_GT(info.remainingtime, 0);
  EXPECT_GT(info.servertime, 0);
  EXPECT_FALSE(JsonText(document, "share").empty());
  const RegionMap regions = ReadRegionMap(document);
  EXPECT_EQ(regions.size(), 3u);
  const auto servers = ListServers(regions);
  EXPECT_GE(servers.size(), 10u);
  // The flags gather over the whole list, so the check after the loop asks for at least one server
  // of each kind; one server may supply several of them.
  bool free_server = false, premium_server = false, recommended = false, streaming = false;
  for (const CListedServer& server : servers) {
    free_server |= server.item.group == "free";
    // Whatever group is not "free" counts as premium here.
    premium_server |= server.item.group != "free";
    recommended |= server.item.recommend;
    streaming |= server.item.video;
    EXPECT_FALSE(server.item.serverid.empty());
    EXPECT_EQ(server.item.country.size(), 2u) << server.item.country;
  }
  EXPECT_TRUE(free_server && premium_server && recommended && streaming);
  EXPECT_FALSE(ReadNotice(document).Empty());
  EXPECT_EQ(ReadAdverts(document).size(), 2u);
}

TEST_F(ServiceApiTest, RequestsArriveAsStyledJsonWithTheirMembers) {
  // One context serves all the requests, and the whole array is built before the first one is
  // sent.
  const RequestContext context = CurrentRequestContext();
  std::string md5;
  struct Case {
    const char* route;
    Json::Value request;
  } cases[] = {
      {"login", BuildSignInRequest(test::kFreeEmail, test::kFreePassword, context)},
      {"register", BuildSignUpRequest("styled-" + std::to_string(::getpid()) + "@example.org", "styled-pass", context)},
      {"forget", BuildSendCodeRequest(test::kFreeEmail, context)},
      {"forget", BuildResetPasswordRequest(test::kFreeEmail, "123456", "whatever-1", context)},
      {"connect", BuildConnectRequest(1, test::kFreeEmail, test::kFreePassword, "101", md5, context)},
  };
  for (const Case& c : cases) {
    const TaskResult result = SendServiceRequest(Url(c.route), c.request);
    // Anything but -1 shows that a sealed, parsable answer came back. Whether the service granted
    // the request does not matter here.
    EXPECT_NE(result.code, -1) << c.route;
    // The service opened exactly the styled text, found every member and accepted the token.
    EXPECT_EQ(service_->LastRequest(c.route), StyledJson(c.request)) << c.route;
    // The request kind only selects how the text is looked up, so kSignIn serves for all the
    // routes.
    EXPECT_NE(FailureText(AccountRequest::kSignIn, result), "Invalid request.") << c.route;
    EXPECT_NE(FailureText(AccountRequest::kSignIn, result), "Invalid request signature.") << c.route;
  }
  // The counter-check: with one member removed, the service does give the text that the loop above
  // rules out, so those comparisons can really fail.
  Json::Value missing = BuildSignInRequest(test::kFreeEmail, test::kFreePassword, context);
  missing.removeMember("uuid");
  EXPECT_EQ(FailureText(AccountRequest::kSignIn, SendServiceRequest(Url("login"), missing)), "Invalid request.");
}

TEST_F(ServiceApiTest, SignInStatusPaths) {
  const TaskResult wrong = SignIn(test::kFreeEmail, "wrong password");
  EXPECT_EQ(wrong.code, 0);
  EXPECT_EQ(FailureText(AccountRequest::kSignIn, wrong), "Incorrect email or password.");
  // Status 2 (an ended premium plan) is a success for sign-in.
  const TaskResult expired = SignIn(test::kExpiredEmail, test::kExpiredPassword);
  EXPECT_EQ(expired.code, 2);
  EXPECT_FALSE(IsFailureStatus(AccountRequest::kSignIn, expired.code));
  // An ended premium plan is reported as group "free", although the sign-in itself goes through.
  EXPECT_EQ(ReadAccountInfo(Document(expired)).group, "free");
  EXPECT_EQ(SignIn(test::kFreeEmail, test::kFreePassword).code, 1);
}

TEST_F(ServiceApiTest, SignUpStatusPaths) {
  // The process id keeps the address apart from those of other runs, so the first registration
  // finds no existing account.
  const std::string email = "newcomer-" + std::to_string(::getpid()) + "@example.org";
  const TaskResult created =
      SendServiceRequest(Url("register"), BuildSignUpRequest(email, "fresh-pass", CurrentRequestContext()));
  ASSERT_EQ(created.code, 1) << created.message;
  EXPECT_EQ(ReadAccountInfo(Document(created)).group, "free");
  // Status 2 (already registered) is a failure for sign-up.
  const TaskResult again =
      SendServiceRequest(Url("register"), BuildSignUpRequest(email, "fresh-pass", CurrentRequestContext()));
  EXPECT_EQ(again.code, 2);
  // Code 2 is a success for sign-in and a failure for sign-up, which is why IsFailureStatus needs
  // the request kind.
  EXPECT_TRUE(IsFailureStatus(AccountRequest::kSignUp, again.code));
  EXPECT_EQ(FailureText(AccountRequest::kSignUp, again), "This email address is already registered.");
  const TaskResult invalid =
      SendServiceRequest(Url("register"), BuildSignUpRequest("not-an-email", "fresh-pass", CurrentRequestContext()));
  EXPECT_EQ(invalid.code, 0);
  // The refused second registration must leave the account usable.
  EXPECT_EQ(SignIn(email, "fresh-pass").code, 1);
}

TEST_F(ServiceApiTest, VerificationCodeAndPasswordReset) {
  // An account of its own, because the reset changes the password and other tests sign in with the
  // fixed demo accounts.
  const std::string email = "forgetful-" + std::to_string(::getpid()) + "@example.org";
  ASSERT_EQ(SendServiceRequest(Url("register"), BuildSignUpRequest(email, "first-pass", CurrentRequestContext())).code,
            1);
  // An unknown address gives 2, which counts as a failure when a code is requested.
  const TaskResult unknown =
      SendServiceRequest(Url("forget"), BuildSendCodeRequest("nobody@example.org", CurrentRequestContext()));
  EXPECT_EQ(unknown.code, 2);
  EXPECT_TRUE(IsFailureStatus(AccountRequest::kSendCode, unknown.code));
  const TaskResult sent = SendServiceRequest(Url("forget"), BuildSendCodeRequest(email, CurrentRequestContext()));
  ASSERT_EQ(sent.code, 1) << sent.message;
  // The code is taken straight from the service, in place of the message a user would receive.
  const std::string code = service_->LastCode(email);
  ASSERT_EQ(code.size(), 6u);
  // The wrong code must never match the real one by chance: if the service issued 000000, then
  // 111111 is sent.
  const TaskResult wrong_code = SendServiceRequest(
      Url("forget"),
      BuildResetPasswordRequest(email, "000000" == code ? "111111" : "000000", "second-pass", CurrentRequestContext()));
  EXPECT_EQ(wrong_code.code, 2);
  EXPECT_TRUE(IsFailureStatus(AccountRequest::kResetPassword, wrong_code.code));
  // The right code still works after the wrong attempt, so one failed try does not use it up.
  const TaskResult reset =
      SendServiceRequest(Url("forget"), BuildResetPasswordRequest(email, code, "second-pass", CurrentRequestContext()));
  ASSERT_EQ(reset.code, 1) << reset.message;
  EXPECT_EQ(ReadAccountInfo(Document(reset)).email, email);
  // The reset replaces the password: the first one is now refused with 0, and only the second one
  // signs in.
  EXPECT_EQ(SignIn(email, "first-pass").code, 0);
  EXPECT_EQ(SignIn(email, "second-pass").code, 1);
}

TEST_F(ServiceApiTest, ConnectionRequests) {
  // Handed to the connect below and again to the later requests with modes 2 and 3, so it has to
  // stay in scope and unchanged between them.
  std::string md5;
  // A free account asking for the service's choice gets a free server on the loopback
  // Shadowsocks server the service was told about.
  const TaskResult connect = SendServiceRequest(
      Url("connect"),
      BuildConnectRequest(1, test::kFreeEmail, test::kFreePassword, "free", md5, CurrentRequestContext()));
  ASSERT_EQ(connect.code, 1) << connect.message;
  const CConnectParams params = ReadConnectParams(Document(connect));
  EXPECT_EQ(params.ctype, "ss");
  EXPECT_EQ(params.ip, "127.0.0.1");
  EXPECT_EQ(params.port, 18388);
  EXPECT_EQ(params.method, "aes-256-cfb");
  EXPECT_EQ(params.password, "loopback-secret");
  // The --ss-server text has no protocol or obfs part; "origin" and "plain" are the values that
  // stand for no extra layer.
  EXPECT_EQ(params.protocol, "origin");
  EXPECT_EQ(params.obfs, "plain");
  // A premium server refuses a free account with status 0 and a message.
  std::string md5_premium;
  const TaskResult refused = SendServiceRequest(
      Url("connect"),
      BuildConnectRequest(1, test::kFreeEmail, test::kFreePassword, "102", md5_premium, CurrentRequestContext()));
  EXPECT_EQ(refused.code, 0);
  // The refusal is an ordinary answer with a document, not a -1, so its reason can be read from
  // "message".
  EXPECT_FALSE(JsonText(Document(refused), "message").empty());
  // Disconnect and report with the kept session value.
  for (int mode : {2, 3}) {
    const TaskResult done = SendServiceRequest(
        Url("connect"),
        BuildConnectRequest(mode, test::kFreeEmail, test::kFreePassword, "101", md5, CurrentRequestContext()));
    EXPECT_EQ(done.code, 1) << mode;
  }
  // A VMess server answers with a share link the parser reads.
  std::string md5_vmess;
  const TaskResult vmess = SendServiceRequest(
      Url("connect"),
      BuildConnectRequest(1, test::kPremiumEmail, test::kPremiumPassword, "221", md5_vmess, CurrentRequestContext()));
  ASSERT_EQ(vmess.code, 1) << vmess.message;
  // For ctype "vmess" the connection details are inside the link in the vmess member, so they are
  // checked through the parsed profile and not through ip and port.
  const CConnectParams vmess_params = ReadConnectParams(Document(vmess));
  EXPECT_EQ(vmess_params.ctype, "vmess");
  CVmessProfile profile;
  ASSERT_TRUE(ParseVmessLink(vmess_params.vmess, profile));
  EXPECT_EQ(profile.port, 10086);
  EXPECT_EQ(profile.net, "ws");
}

TEST_F(ServiceApiTest, ServiceRefusesBadTokenStaleTimeAndUnsealedBody) {
  RequestContext context = CurrentRequestContext();
  Json::Value request = BuildSignInRequest(test::kFreeEmail, test::kFreePassword, context);
  // Replaced after the request was built, so everything else in it is valid. The forged value is
  // still an MD5 text, which leaves the signature comparison as the reason for the refusal.
  request["token"] = Md5Hex("forged");
  const TaskResult forged = SendServiceRequest(Url("login"), request);
  EXPECT_EQ(forged.code, 0);
  EXPECT_EQ(FailureText(AccountRequest::kSignIn, forged), "Invalid request signature.");
  {
    // The override must end with this block; otherwise the request below would be refused for its
    // token and not for its age.
    test::ScopedEnv salt("QUORVEX_TOKEN_SALT", "WrongSaltX");  // a client built with another salt
    EXPECT_EQ(SignIn(test::kFreeEmail, test::kFreePassword).code, 0);
  }
  // Moves the time back by 3600, for example from 1700000000 to 1699996400. The request is built
  // after the change, so its token matches the old time and only the age is wrong.
  context.timestamp = std::to_string(std::stoll(context.timestamp) - 3600);
  const TaskResult stale =
      SendServiceRequest(Url("login"), BuildSignInRequest(test::kFreeEmail, test::kFreePassword, context));
  EXPECT_EQ(stale.code, 0);
  EXPECT_NE(FailureText(AccountRequest::kSignIn, stale).find("expired"), std::string::npos);
  // An unsealed body is refused with a sealed failure answer.
  CHttpClient client;
  ASSERT_TRUE(client.Init());
  const std::string body = R"({"email": "x"})";
  client.SetPostBody(body);
  std::string response;
  // The HTTP status is 200 even for a refusal, which is carried by the "status" member inside the
  // sealed answer.
  EXPECT_EQ(client.Perform(Url("login"), CHttpClient::kPost, "", response), 200);
  Json::Value answer;
  ASSERT_TRUE(ParseJsonObject(DecryptPayload(response), answer)) << response;
  EXPECT_EQ(answer["status"].asInt(), 0);
  EXPECT_EQ(answer["message"].asString(), "Invalid request.");
}

TEST_F(ServiceApiTest, HookedReplies) {
  struct Case {
    const char* email;
    int32_t code;
  } cases[] = {
      {"http300@hooks.test", 1},   // HTTP 300 with a valid body is an answer
      {"empty@hooks.test", -1},    // empty body
      {"plain@hooks.test", -1},    // unsealed body
      {"garbage@hooks.test", -1},  // sealed but unparsable
      {"http500@hooks.test", -1},  // status outside 200..300
  };
  // All the accounts share the password and would sign in normally, so the differences in code
  // come from the hooks alone. The four kinds of broken answer end in the same -1, and a caller
  // cannot tell them apart by code.
  for (const Case& c : cases) EXPECT_EQ(SignIn(c.email, "hook-pass").code, c.code) << c.email;
}

TEST_F(ServiceApiTest, ServiceDownAndUntrustedCertificate) {
  const std::string down = "https://127.0.0.1:" + std::to_string(test::UnusedPort()) + "/api/login";
  EXPECT_EQ(
      SendServiceRequest(down, BuildSignInRequest(test::kFreeEmail, test::kFreePassword, CurrentRequestContext())).code,
      -1);
  // Set after the first request, so that the dead port and the wrong CA are tried separately.
  test::ScopedEnv other("QUORVEX_CA_BUNDLE", test::Certificates().other_ca);
  const TaskResult untrusted = SignIn(test::kFreeEmail, test::kFreePassword);
  EXPECT_EQ(untrusted.code, -1);
  // With code -1 there is no text from the service, and a fixed message about the network is shown
  // instead.
  EXPECT_EQ(FailureText(AccountRequest::kSignIn, untrusted), "Check the network and re-login!");
  EXPECT_EQ(SendServiceRequest("", Json::Value(Json::objectValue)).code, -1);  // empty URL
}

}  // namespace
}  // namespace quorvex
