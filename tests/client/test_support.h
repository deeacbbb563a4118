#pragma once
// Fixtures of the client suites: temporary folders, a throw-away CA made with the openssl
// command line, the demo subscription service as a real process on a free loopback port,
// and running quorvex-cli.

#include <sys/types.h>

#include <string>
#include <vector>

namespace quorvex::test {

// A fresh folder under the system's temporary folder, removed with the object. Path() ends
// in "/", as the executable directory does.
class TempFolder {
 public:
  explicit TempFolder(const std::string& tag);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// CA and server certificate (SAN 127.0.0.1 and localhost) made once per test process.
struct TestCertificates {
  std::string ca;           // the CA to trust
  std::string server_cert;  // signed by `ca`
  std::string server_key;
  std::string other_ca;  // a CA that did not sign the server certificate
};
const TestCertificates& Certificates();

// Runs a command line through /bin/sh; returns its exit status and stdout.
int RunShell(const std::string& command, std::string* output = nullptr);

// The demo subscription service started on 127.0.0.1 at a free port.
class DemoService {
 public:
  DemoService() = default;
  ~DemoService();
  DemoService(const DemoService&) = delete;
  DemoService& operator=(const DemoService&) = delete;

  // `data` is a data file (the shipped one when empty); `extra` adds arguments.
  bool Start(const std::string& data = "", const std::vector<std::string>& extra = {});
  void Stop();
  int Port() const { return port_; }
  std::string Base() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::string Url(const std::string& path) const { return Base() + path; }
  // Verification codes written by the service ("email code" lines): the last code for email.
  std::string LastCode(const std::string& email) const;
  std::string Log() const;
  // The last request body the service opened on `route` ("login", "register", "forget",
  // "connect"), as the client printed it.
  std::string LastRequest(const std::string& route) const;
  // Every request body opened on `route`, in order.
  std::vector<std::string> Requests(const std::string& route) const;

 private:
  TempFolder folder_{"demo"};
  pid_t pid_ = -1;
  int port_ = 0;
};

// The shipped demo data file and its accounts.
std::string ShippedDemoData();
inline constexpr char kFreeEmail[] = "free@demo.quorvex.test";
inline constexpr char kFreePassword[] = "demo-free-1";
inline constexpr char kPremiumEmail[] = "premium@demo.quorvex.test";
inline constexpr char kPremiumPassword[] = "demo-premium-1";
inline constexpr char kExpiredEmail[] = "expired@demo.quorvex.test";
inline constexpr char kExpiredPassword[] = "demo-expired-1";

// A copy of the shipped data file with accounts added (JSON objects as text), written into
// `folder`; returns its path. The copy keeps the shipped images and update area.
std::string DataWithAccounts(const std::string& folder, const std::vector<std::string>& accounts);

// A local port with nothing listening (bound, then closed).
int UnusedPort();

// Sets QUORVEX_CA_BUNDLE to the test CA for the life of the object, restoring it after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

}  // namespace quorvex::test
