// CHttpClient against real peers: an in-process plain-HTTP recorder for the exact
// request shape, and the demo service over HTTPS for certificate verification.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "common/files.h"
#include "common/payload.h"
#include "service/http_client.h"
#include "service/service_api.h"
#include "test_support.h"

namespace quorvex {
namespace {

// Answers every request with a fixed reply and remembers the last request.
class Recorder {
 public:
  // Requests are handled on the server's threads while the test reads the results from its own, so
  // the fields they share are used under `mutex_`. The handlers capture `this` and are registered
  // before the thread starts. The wait at the end gives up after 1000 steps of 5 ms, about 5
  // seconds.
  Recorder() {
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard<std::mutex> lock(mutex_);
      method_ = request.method;
      body_ = request.body;
      headers_ = request.headers;
      response.status = status_;
      response.set_content(reply_, "text/plain");
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    // The system picks a free port. Binding happens here, before the thread starts, so `port_` is
    // fixed from then on and Port() can read it without the lock.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the accept loop runs would be lost: wait until it runs (bounded).
    for (int i = 0; i < 1000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~Recorder() {
    // The order matters: listen_after_bind() returns only once the server is stopped, so joining
    // first would wait forever.
    server_.stop();
    thread_.join();
  }
  // Status and body change under one lock, so a request cannot get the new status with the old
  // body. The reply stays in force until the next call.
  void Reply(int status, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
    reply_ = body;
  }
  std::string Header(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = headers_.find(name);
    return it == headers_.end() ? std::string("<none>") : it->second;
  }
  std::string Method() {
    std::lock_guard<std::mutex> lock(mutex_);
    return method_;
  }
  std::string Body() {
    std::lock_guard<std::mutex> lock(mutex_);
    return body_;
  }
  int Port() const { return port_; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Guards the reply fields and the recorded request below it. The server, the thread and the port
  // are not covered.
  std::mutex mutex_;
  int status_ = 200;
  std::string reply_ = "hello";
  std::string method_, body_;
  httplib::Headers headers_;
};

class HttpClientTest : public ::testing::Test {
 protected:
  // HttpsTest makes the same call for its own suite, so a run of the whole file calls it twice in
  // one process.
  static void SetUpTestSuite() { HttpGlobalInit(); }
  // Each test gets its own recorder, with the default reply 200 "hello" and no request remembered
  // from another test.
  Recorder recorder_;
  std::string Host() const { return "127.0.0.1:" + std::to_string(recorder_.Port()); }
};

TEST_F(HttpClientTest, RequestHeadersAsDesigned) {
  CHttpClient client;
  ASSERT_TRUE(client.Init());
  std::string response;
  EXPECT_EQ(client.Perform("http://" + Host() + "/x", CHttpClient::kGet, "", response), 200);
  EXPECT_EQ(response, "hello");
  EXPECT_EQ(recorder_.Method(), "GET");
  EXPECT_EQ(recorder_.Header("Accept"), "*/*");
  EXPECT_EQ(recorder_.Header("User-Agent"),
            "Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/56.0.2924.76 Safari/537.36)");
  EXPECT_EQ(recorder_.Header("Accept-Encoding"), "gzip, deflate");
  EXPECT_EQ(recorder_.Header("Host"), Host());
  EXPECT_EQ(recorder_.Header("Connection"), "Keep-Alive");
  // The raw response headers include the status line, not just the name and value pairs.
  EXPECT_NE(client.ResponseHeaders().find("HTTP/1.1 200"), std::string::npos);
}

TEST_F(HttpClientTest, UrlWithoutSchemeGetsHttp) {
  CHttpClient client;
  ASSERT_TRUE(client.Init());
  std::string response;
  EXPECT_EQ(client.Perform(Host() + "/noscheme", CHttpClient::kGet, "", response), 200);
  EXPECT_EQ(response, "hello");
  // The Host header comes only from a URL that has "://"; libcurl adds its own otherwise.
  EXPECT_EQ(recorder_.Header("Host"), Host());
}

TEST_F(HttpClientTest, SurroundingBlanksDoNotReachHostHeader) {
  // This only builds the lines; nothing is sent. Blanks and the tab are trimmed, then scheme, path
  // and query are dropped while the port stays, which leaves "example.org:8443". The Host line is
  // the optional one: five lines with it, four without.
  const auto lines = CHttpClient::RequestHeaderLines("  https://example.org:8443/path?q=1 \t");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Accept: */*");
  EXPECT_EQ(lines[2], "Accept-Encoding: gzip, deflate");
  EXPECT_EQ(lines[3], "Host: example.org:8443");
  EXPECT_EQ(lines[4], "Connection: Keep-Alive");
  EXPECT_EQ(CHttpClient::RequestHeaderLines("https://bare.host").at(3), "Host: bare.host");
  EXPECT_EQ(CHttpClient::RequestHeaderLines("no-scheme/x").size(), 4u);  // no Host line
  // The request itself uses the URL as given; libcurl refuses the blanks.
  CHttpClient client;
  ASSERT_TRUE(client.Init());
  std::string response;
  // A transfer that fails returns 0 instead of an HTTP status, and the response then carries the
  // error text.
  EXPECT_EQ(client.Perform("  http://" + Host() + "/blank  ", CHttpClient::kGet, "", response), 0);
  EXPECT_FALSE(response.empty());
}

TEST_F(HttpClientTest, EmptyPostBodyLeavesGetAndBodyMakesPost) {
  std::string response;
  {
    CHttpClient client;
    ASSERT_TRUE(client.Init());
    const std::string empty;
    client.SetPostBody(empty);
    // Asking for kPost is not enough: with an empty body the request still goes out as a GET.
    EXPECT_EQ(client.Perform("http://" + Host() + "/", CHttpClient::kPost, "", response), 200);
    EXPECT_EQ(recorder_.Method(), "GET");
  }
  {
    // A second client in its own scope starts without any setting left over from the first.
    CHttpClient client;
    ASSERT_TRUE(client.Init());
    const std::string body = "sealed body";
    client.SetPostBody(body);
    EXPECT_EQ(client.Perform("http://" + Host() + "/", CHttpClient::kPost, "", response), 200);
    EXPECT_EQ(recorder_.Method(), "POST");
    EXPECT_EQ(recorder_.Body(), "sealed body");
  }
}

TEST_F(HttpClientTest, SavePathFolderIsCreatedAndOldFileGoes) {
  test::TempFolder dir("save");
  // Neither "a" nor "b" exists yet, so the request has to create both.
  const std::string path = dir.Path() + "a/b/file.bin";
  CHttpClient client;
  ASSERT_TRUE(client.Init());
  std::string response;
  recorder_.Reply(200, "fresh");
  EXPECT_EQ(client.Perform("http://" + Host() + "/", CHttpClient::kGet, path, response), 200);
  EXPECT_EQ(ReadFileText(path), "fresh");
  // An old file is deleted before the request, even when the answer is empty.
  recorder_.Reply(200, "");
  // This step relies on the file written just before. An empty answer creates no file, so the path
  // must be absent, not merely empty.
  EXPECT_EQ(client.Perform("http://" + Host() + "/", CHttpClient::kGet, path, response), 200);
  EXPECT_FALSE(PathExists(path));
}

TEST_F(HttpClientTest, NoHandleAndTransportFailure) {
  CHttpClient client;
  std::string response;
  // Init() has not been called, so no request is made: the result is 0 and the reason is in the
  // response. The same client works normally once Init() has succeeded.
  EXPECT_EQ(client.Perform("http://" + Host() + "/", CHttpClient::kGet, "", response), 0);
  EXPECT_EQ(response, "InitLibCurl is not invoked");
  ASSERT_TRUE(client.Init());
  EXPECT_EQ(
      client.Perform("http://127.0.0.1:" + std::to_string(test::UnusedPort()) + "/", CHttpClient::kGet, "", response),
      0);
  // The text is libcurl's own description of a failed connection.
  EXPECT_EQ(response, "Couldn't connect to server");
}

TEST_F(HttpClientTest, ServiceRequestSendsSealedStyledJson) {
  Json::Value request(Json::objectValue);
  request["email"] = "a@b.c";
  request["type"] = 1;
  // The reply is sealed as well, because SendServiceRequest decrypts what it receives before
  // parsing it.
  recorder_.Reply(200, EncryptPayload(R"({"status": 1, "x": "y"})"));
  const TaskResult result = SendServiceRequest("http://" + Host() + "/api", request);
  EXPECT_EQ(recorder_.Method(), "POST");
  // The exact text is compared: keys in sorted order, three blanks of indentation and a final
  // newline, as jsoncpp's styled output writes it.
  EXPECT_EQ(DecryptPayload(recorder_.Body()), "{\n   \"email\" : \"a@b.c\",\n   \"type\" : 1\n}\n");
  EXPECT_EQ(result.code, 1);
  // The message is the decrypted text as received, not JSON written out again, so its spacing is
  // unchanged.
  EXPECT_EQ(result.message, R"({"status": 1, "x": "y"})");
}

// A pinned service is reached at the given address without a name lookup (a kill switch
// may stop every lookup), and the request still names the service's host.
TEST_F(HttpClientTest, PinnedServiceIsReachedWithoutLookingItsNameUp) {
  const std::string port = std::to_string(recorder_.Port());
  // Names under ".invalid" are reserved and do not resolve, so only the pin can lead to the
  // recorder.
  const std::string url = "http://service.invalid:" + port + "/api";
  recorder_.Reply(200, EncryptPayload(R"({"status": 1})"));
  EXPECT_EQ(SendServiceRequest(url, Json::Value(Json::objectValue)).code, -1);
  const TaskResult result =
      SendServiceRequest(url, Json::Value(Json::objectValue), "service.invalid:" + port + ":127.0.0.1");
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(recorder_.Header("Host"), "service.invalid:" + port);
}

TEST_F(HttpClientTest, ServiceStatusRange) {
  // `code` is -1 when there is no usable answer, whether the HTTP status, the seal or the JSON is
  // at fault. Otherwise it is the "status" number from the decrypted object: the string "7" is
  // read as 7, and an object without "status" gives 0.
  struct Case {
    int http;
    std::string body;
    int32_t code;
  } cases[] = {
      {200, EncryptPayload(R"({"status": 2})"), 2},
      {300, EncryptPayload(R"({"status": 1})"), 1},  // 300 still counts as an answer
      {301, EncryptPayload(R"({"status": 1})"), -1},
      {404, EncryptPayload(R"({"status": 1})"), -1},
      {500, EncryptPayload(R"({"status": 1})"), -1},
      {200, "", -1},
      {200, R"({"status": 1})", -1},          // unsealed
      {200, EncryptPayload("not json"), -1},  // unparsable
      {200, EncryptPayload("[1]"), -1},       // not an object
      {200, EncryptPayload(R"({"status": "7"})"), 7},
      {200, EncryptPayload(R"({"message": "no status"})"), 0},
  };
  for (const Case& c : cases) {
    recorder_.Reply(c.http, c.body);
    EXPECT_EQ(SendServiceRequest("http://" + Host() + "/", Json::Value(Json::objectValue)).code, c.code)
        << c.http << " " << c.body;
  }
}

// These tests share one HTTPS demo service and differ in the CA bundle they name. The variable is
// set before Init() in each of them, so the client is prepared with the bundle under test.
class HttpsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HttpGlobalInit();
    service_ = new test::DemoService();
    ASSERT_TRUE(service_->Start());
  }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }
  static test::DemoService* service_;
};
test::DemoService* HttpsTest::service_ = nullptr;

TEST_F(HttpsTest, TrustedCaVerifies) {
  test::ScopedEnv ca("QUORVEX_CA_BUNDLE", test::Certificates().ca);
  CHttpClient client;
  ASSERT_TRUE(client.Init());
  std::string response;
  EXPECT_EQ(client.Perform(service_->Url("/download/bak.pac"), CHttpClient::kGet, "", response), 200);
  EXPECT_NE(response.find("FindProxyForURL"), std::string::npos);
  test::TempFolder dir("dl");
  // DownloadToFile is static and does not use the client above, so its certificate check needs its
  // own test. The folder "x" does not exist beforehand. The second download shows that a verified
  // connection alone is not success.
  EXPECT_TRUE(CHttpClient::DownloadToFile(service_->Url("/update/main.dat"), dir.Path() + "x/main.dat"));
  EXPECT_FALSE(CHttpClient::DownloadToFile(service_->Url("/mirror/missing/main.dat"), dir.Path() + "404"));
}

TEST_F(HttpsTest, UntrustedCertificateFails) {
  for (const std::string& bundle : {test::Certificates().other_ca, std::string()}) {
    test::ScopedEnv ca("QUORVEX_CA_BUNDLE", bundle);  // another CA, or the system bundle
    CHttpClient client;
    ASSERT_TRUE(client.Init());
    std::string response;
    // The handshake fails before any HTTP exchange, so there is no status to return: the result is
    // 0 and the response holds the reason.
    EXPECT_EQ(client.Perform(service_->Url("/update/main.dat"), CHttpClient::kGet, "", response), 0);
    EXPECT_FALSE(response.empty());
    test::TempFolder dir("dl");
    EXPECT_FALSE(CHttpClient::DownloadToFile(service_->Url("/update/main.dat"), dir.Path() + "main.dat"));
  }
}

TEST_F(HttpsTest, HostNameIsVerified) {
  // The right CA is needed here too, so that the result depends on the host name. The name in the
  // URL is compared with those in the certificate; the port plays no part in that.
  test::ScopedEnv ca("QUORVEX_CA_BUNDLE", test::Certificates().ca);
  CHttpClient client;
  ASSERT_TRUE(client.Init());
  std::string response;
  // The certificate names 127.0.0.1 and localhost; both verify.
  EXPECT_EQ(client.Perform("https://localhost:" + std::to_string(service_->Port()) + "/download/bak.pac",
                           CHttpClient::kGet, "", response),
            200);
}

}  // namespace
}  // namespace quorvex
