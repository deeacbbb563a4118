#include "pac_server.h"

#include <httplib.h>

#include <chrono>

namespace quorvex::sysproxy {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kPacPath = "/bak.pac";
constexpr const char* kPacMediaType = "application/x-ns-proxy-autoconfig";
// Browsers fetch one small document now and then: one worker is plenty, as long as no
// connection holds it idle (see the constructor).
constexpr size_t kWorkers = 1;
// The accept loop runs within milliseconds; the bound only matters when thread start hangs.
constexpr auto kReadyWait = std::chrono::seconds(5);
constexpr auto kReadyProbeInterval = std::chrono::milliseconds(2);

}  // namespace

CPacServer::CPacServer() : server_(std::make_unique<httplib::Server>()) {
  server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  // One request per connection: a browser keeps its connection open after the fetch, and an
  // idle kept-alive connection would hold the worker from the next fetcher for seconds.
  server_->set_keep_alive_max_count(1);
  server_->Get(kPacPath, [this](const httplib::Request&, httplib::Response& response) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!has_document_) {
      response.status = 404;
      return;
    }
    // The proxy port in it changes from one connect to the next.
    response.set_header("Cache-Control", "no-store");
    response.set_content(document_, kPacMediaType);
  });
}

CPacServer::~CPacServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

bool CPacServer::Start() {
  port_ = server_->bind_to_any_port(kLoopback);
  if (port_ <= 0) return false;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only ends an accept loop that has begun; wait for it so that the destructor
  // cannot miss it.
  auto deadline = std::chrono::steady_clock::now() + kReadyWait;
  while (!server_->is_running()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kReadyProbeInterval);
  }
  return true;
}

void CPacServer::SetDocument(const std::string& text) {
  std::lock_guard<std::mutex> guard(lock_);
  document_ = text;
  has_document_ = true;
}

std::string CPacServer::Url() const {
  return std::string("http://") + kLoopback + ":" + std::to_string(port_) + kPacPath;
}

}  // namespace quorvex::sysproxy
