#pragma once
// The demo subscription service: the service side (sealed bodies, token and
// timestamp checks, accounts, verification codes, server list, notice, adverts, connection
// answers) and the files ("main.dat", its mirrors, the update area).

#include <json/value.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace demo {

struct SsServer {  // a loopback Shadowsocks server the service is told about
  std::string host;
  int port = 0;
  std::string method;
  std::string password;
};

struct VmessServer {  // a loopback VMess server (WebSocket on "/vmess") for the VMess entries
  std::string host;
  int port = 0;
  std::string id;
};

struct Options {
  std::string data_path;    // the JSON data file
  std::string codes_path;   // verification codes are appended here ("email code")
  std::string update_dir;   // the update download area; "" for the data file's folder + "update"
  std::string images_dir;   // advert images; "" for the data file's folder + "images"
  std::string request_log;  // each opened request body is appended here as a JSON line
  std::vector<SsServer> ss_servers;
  std::vector<VmessServer> vmess_servers;
  long max_clock_skew_seconds = 300;
};

class DemoService {
 public:
  explicit DemoService(Options options);
  // Loads the data file; false (with `error`) when it does not parse.
  bool Load(std::string& error);
  // Installs the routes; `base_url` is "https://HOST:PORT", substituted for "{base}".
  void Install(httplib::Server& server, const std::string& base_url);

  // The sealed "main.dat" served at the bootstrap location and the mirrors.
  std::string SealedRemoteConfig() const;
  // The `windows` hash map of the update area: relative path -> MD5.
  Json::Value UpdateHashes() const;

 private:
  struct Account {
    std::string password;
    std::string group;    // "free" or "vip"
    std::string expires;  // "YYYY-MM-DD HH:MM:SS" (UTC); empty for a free account
    Json::Value reply;    // test hooks: {"http": N, "body": "empty"|"plain"|"garbage"}
    Json::Value hooks;    // test hooks of the connection answers: "connect_answer", "disconnect"
  };
  struct Reply {
    int http = 200;
    std::string body;
  };

  Reply Answer(const std::string& sealed_body, const char* route);
  Json::Value SignIn(const Json::Value& request, const std::string& email);
  Json::Value SignUp(const Json::Value& request, const std::string& email);
  Json::Value Forget(const Json::Value& request, const std::string& email);
  Json::Value Connect(const Json::Value& request, const std::string& email);
  Json::Value AccountDocument(const std::string& email, const Account& account, int status, bool with_share);
  Json::Value ServerList(bool premium) const;
  Json::Value ConnectAnswer(const Json::Value& server, size_t index) const;
  static Json::Value Failure(int status, const std::string& message);
  Reply Seal(const Json::Value& document, const Account* account) const;
  std::string Substitute(const std::string& text) const;
  Json::Value SubstituteAll(const Json::Value& value) const;
  void Log(const std::string& line) const;
  void LogRequest(const std::string& route, const std::string& body) const;

  Options options_;
  std::string base_url_;
  Json::Value data_;
  mutable std::mutex mutex_;  // guards accounts_ and codes_
  std::map<std::string, Account> accounts_;
  std::map<std::string, std::string> codes_;  // email -> verification code
};

}  // namespace demo
