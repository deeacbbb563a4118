#pragma once
// The PAC document served over HTTP on a free loopback port while a tunnel is up. Chromium
// and the browsers built on it refuse PAC scripts from file:// URLs and then go direct, so the
// desktop setting has to name an http:// URL.

#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace quorvex::sysproxy {

class CPacServer {
 public:
  CPacServer();
  ~CPacServer();  // stops serving
  CPacServer(const CPacServer&) = delete;
  CPacServer& operator=(const CPacServer&) = delete;

  // Listens on 127.0.0.1 at a free port; false (and nothing left listening) when it cannot.
  bool Start();
  // The one document served (at Url(); every other path is 404). Until it is set, Url()
  // answers 404 too.
  void SetDocument(const std::string& text);
  // "http://127.0.0.1:PORT/bak.pac"
  std::string Url() const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex lock_;
  std::string document_;
  bool has_document_ = false;
};

}  // namespace quorvex::sysproxy
