/*
 * Sets up what an update runs against: a client folder with a sealed description and a runnable
 * script, and a loopback HTTP server that answers from bytes kept in memory. The server's handlers
 * run on its own threads while the test calls Put, Remove and Release, so one mutex guards both
 * the map of files and the release flag. Each answer works from a copy of its bytes, so a later
 * Put changes only later requests.
 */
#include "updater_fixture.h"

#include <httplib.h>
#include <json/value.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "common/payload.h"
#include "service/json_util.h"

namespace quorvex::test {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(5);
// A held answer waits for Release at most this long, so a failing test still ends.
constexpr auto kHoldLimit = std::chrono::seconds(30);

// The record lands beside the script whatever the working directory is; a start with two arguments
// appends the line "2".
constexpr char kStandInClient[] =
    "#!/bin/sh\n"
    "# Stand-in for the client: records that it was started and with how many arguments.\n"
    "echo \"$#\" >> \"$(dirname \"$0\")/client-started\"\n";

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    // Tested after the condition, so even a zero limit checks it once.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

// A missing file reads as "", which ClientStarts relies on before the first start.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes, unsigned mode) {
  // The temporary stream closes at the end of this statement, so the bytes are written before
  // chmod sets the exact mode, independent of the umask.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  ::chmod(path.c_str(), mode);
}

unsigned FileMode(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

ClientFolder::ClientFolder() { WriteFile(Path() + "quorvex", kStandInClient, 0755); }

void ClientFolder::WriteDescriptionInto(const std::string& folder, const std::string& base,
                                        const std::map<std::string, std::string>& files) {
  Json::Value description(Json::objectValue);
  description["downURL"] = base;
  for (const auto& [name, md5] : files) description[name] = md5;
  WriteFile(folder + "update.json", EncryptPayload(StyledJson(description)));
}

std::string ClientFolder::ClientStarts() const { return ReadFile(Path() + "client-started"); }

bool ClientFolder::WaitForClientStart() const {
  // The shell creates the record before echo writes to it, so this waits for text, not for
  // existence.
  return WaitUntil([this] { return !ClientStarts().empty(); });
}

TestFileServer::TestFileServer() : server_(std::make_unique<httplib::Server>()) {
  server_->Get(R"(/files/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    const auto found = files_.find(request.matches[1]);
    if (found == files_.end()) {
      response.status = 404;
      return;
    }
    response.set_content(found->second, "application/octet-stream");
  });
  server_->Get(R"(/chunked/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
    std::string bytes;
    {
      std::lock_guard lock(mutex_);
      bytes = files_[request.matches[1]];
    }
    // Runs after the handler has returned, hence the captured copy. The first call offers
    // everything; the call at offset == size ends the body.
    response.set_chunked_content_provider("application/octet-stream", [bytes](size_t offset, httplib::DataSink& sink) {
      if (offset < bytes.size())
        sink.write(bytes.data() + offset, bytes.size() - offset);
      else
        sink.done();
      return true;
    });
  });
  server_->Get(R"(/held/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
    std::string bytes;
    {
      std::lock_guard lock(mutex_);
      bytes = files_[request.matches[1]];
    }
    response.set_content_provider(bytes.size(), "application/octet-stream",
                                  [this, bytes](size_t offset, size_t, httplib::DataSink& sink) {
                                    const size_t half = bytes.size() / 2;
                                    // With 8 MiB, the call at offset 0 sends 4 MiB and the next,
                                    // at 4 MiB, waits below.
                                    if (offset < half) return sink.write(bytes.data() + offset, half - offset);
                                    std::unique_lock lock(mutex_);
                                    if (!released_cv_.wait_for(lock, kHoldLimit, [this] { return released_; }))
                                      return false;
                                    // Sending without the lock keeps a slow reader from blocking
                                    // Put and other requests.
                                    lock.unlock();
                                    return sink.write(bytes.data() + offset, bytes.size() - offset);
                                  });
  });
  // Bound and listening here: requests made before the thread accepts wait in the backlog.
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

TestFileServer::~TestFileServer() {
  // Must come before the join: a held answer would otherwise keep its thread waiting up to
  // kHoldLimit.
  Release();
  server_->stop();
  thread_.join();
}

void TestFileServer::Put(const std::string& name, const std::string& bytes) {
  std::lock_guard lock(mutex_);
  files_[name] = bytes;
}

void TestFileServer::Remove(const std::string& name) {
  std::lock_guard lock(mutex_);
  files_.erase(name);
}

void TestFileServer::Release() {
  {
    std::lock_guard lock(mutex_);
    // Stays set, so later held answers pass straight through.
    released_ = true;
  }
  released_cv_.notify_all();
}

}  // namespace quorvex::test
