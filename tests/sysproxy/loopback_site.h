#pragma once
// A web site on a free loopback port, over HTTP or HTTPS (a throw-away certificate for one
// host name, made by openssl), serving one payload at /payload and recording the Host header
// it saw.

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

struct SiteCertificate {
  std::string certificate_path;  // also the CA file for curl: the certificate is self-signed
  std::string key_path;
};

// Made once per process in `folder` for `hostName`; empty paths when openssl failed.
const SiteCertificate& CertificateFor(const std::string& folder, const std::string& hostName);

class LoopbackSite {
 public:
  // `certificate` null: plain HTTP.
  LoopbackSite(std::string payload, const SiteCertificate* certificate,
               std::string mediaType = "application/octet-stream");
  ~LoopbackSite();
  int Port() const { return port_; }
  std::vector<std::string> HostHeaders() const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = -1;
  std::string payload_;
  std::string mediaType_;
  mutable std::mutex lock_;
  std::vector<std::string> hosts_;
};
