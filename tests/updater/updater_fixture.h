#pragma once
// Fixtures of the updater suites: a client folder with a stand-in "quorvex" that records its
// start, a sealed "update.json", a loopback HTTP server whose answers the test chooses
// (announced size or not, a body that stops half-way until released), and the staging area.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "test_support.h"

namespace httplib {
class Server;
}

namespace quorvex::test {

// Polls `condition` every few milliseconds until it holds or `limit` has passed.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::milliseconds(15000));

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes, unsigned mode = 0644);
unsigned FileMode(const std::string& path);  // permission bits, or 0 when absent

// A client folder ("/" at the end) with a stand-in "quorvex" that appends its number of
// arguments to "client-started" when it runs, and a staging area of its own beside it.
class ClientFolder {
 public:
  ClientFolder();
  const std::string& Path() const { return folder_.Path(); }
  std::string Staging() const { return staging_.Path(); }
  // Seals {"downURL": base, name: md5...} with the configured PayloadKey (styled, as the
  // client writes it) into "update.json".
  void WriteDescription(const std::string& base, const std::map<std::string, std::string>& files) const {
    WriteDescriptionInto(Path(), base, files);
  }
  static void WriteDescriptionInto(const std::string& folder, const std::string& base,
                                   const std::map<std::string, std::string>& files);
  // The client's start record: "" until it ran; one line per start with its argument count.
  std::string ClientStarts() const;
  bool WaitForClientStart() const;

 private:
  TempFolder folder_{"client"};
  TempFolder staging_{"staging"};
};

// A plain HTTP server on 127.0.0.1 at a free port, serving:
//   /files/NAME  the bytes set with Put, with Content-Length;
//   /chunked/NAME the same bytes chunked, without Content-Length;
//   /held/NAME   the bytes with Content-Length, of which only the first half is sent until
//                Release() (or the end of the server).
class TestFileServer {
 public:
  TestFileServer();
  ~TestFileServer();
  void Put(const std::string& name, const std::string& bytes);
  void Remove(const std::string& name);  // then /files/NAME answers 404
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void Release();

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
  std::map<std::string, std::string> files_;
};

// A payload key of the tests' own, so that no test depends on the built-in one.
inline constexpr char kTestPayloadKey[] = "UpdTestKey123456";

}  // namespace quorvex::test
