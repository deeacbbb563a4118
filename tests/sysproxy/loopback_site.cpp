/*
 * Serves one payload from a background httplib thread and notes the Host header of each request
 * for it. The constructor chooses TLS or plain HTTP, binds a port and starts the thread; the
 * destructor stops the server and joins. The handler and HostHeaders share the recorded list under
 * one mutex.
 */
#include "loopback_site.h"

#include <httplib.h>

#include "sysproxy_test_support.h"

const SiteCertificate& CertificateFor(const std::string& folder, const std::string& hostName) {
  // Initialised by the first call alone: later calls get the same pair, whatever folder or host
  // name they pass.
  static SiteCertificate made = [&] {
    SiteCertificate files{folder + "/site.crt", folder + "/site.key"};
    int status =
        RunProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-days", "2", "-subj", "/CN=" + hostName, "-addext", "subjectAltName=DNS:" + hostName, "-keyout",
                    files.key_path, "-out", files.certificate_path},
                   nullptr, {});
    return status == 0 ? files : SiteCertificate{};
  }();
  return made;
}

LoopbackSite::LoopbackSite(std::string payload, const SiteCertificate* certificate, std::string mediaType)
    : payload_(std::move(payload)), mediaType_(std::move(mediaType)) {
  if (certificate != nullptr)
    server_ =
        std::make_unique<httplib::SSLServer>(certificate->certificate_path.c_str(), certificate->key_path.c_str());
  else
    server_ = std::make_unique<httplib::Server>();
  server_->Get("/payload", [this](const httplib::Request& request, httplib::Response& response) {
    {
      // Recorded before the response is filled in, so a client that has the body finds its header
      // in HostHeaders.
      std::lock_guard<std::mutex> guard(lock_);
      hosts_.push_back(request.get_header_value("Host"));
    }
    response.set_content(payload_, mediaType_);
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  // The socket listens from here on; the thread only accepts.
  if (port_ > 0) thread_ = std::thread([this] { server_->listen_after_bind(); });
}

LoopbackSite::~LoopbackSite() {
  // The thread stays in listen_after_bind until the server stops, so the join must come second.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::vector<std::string> LoopbackSite::HostHeaders() const {
  std::lock_guard<std::mutex> guard(lock_);
  return hosts_;
}
